# The grid column editor of the module SQL store and the grid command that opens it.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(tavro_core PRIVATE
  include/tavro/core/setcolumns.h
  src/setcolumns.cpp
)
tavro_add_gtest(tavro_core_setcolumns_tests SOURCES tests/test_setcolumns.cpp LIBS tavro_core Qt6::Test)
