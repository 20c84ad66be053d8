# Notice board and memo book, the core library's lists on the list and editor bases.
target_sources(tavro_core PRIVATE
  include/tavro/core/notices.h
  src/notices.cpp
)
tavro_add_gtest(tavro_core_notices_tests SOURCES tests/test_notices.cpp tests/baseinfofixture.h LIBS tavro_core)
