# Office-message poll and pop-up; the application-wide handler of unhandled errors that reopens a
# lost connection.
target_sources(tavro_core PRIVATE
  include/tavro/core/oapoll.h
  include/tavro/core/recovery.h
  src/oapoll.cpp
  src/recovery.cpp
)
tavro_add_gtest(tavro_core_oapoll_tests SOURCES tests/test_oapoll.cpp LIBS tavro_core)
