# List and single-record editor bases, and the data-aware inputs they bind.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(tavro_core PRIVATE
  include/tavro/core/baseinfo.h
  include/tavro/core/dbcontrols.h
  src/baseinfo.cpp
  src/dbcontrols.cpp
  src/formparts.h
)
tavro_add_gtest(tavro_core_baseinfo_tests SOURCES tests/test_baseinfo.cpp tests/baseinfofixture.h LIBS tavro_core Qt6::Test)
