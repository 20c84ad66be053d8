# Office-message poll and pop-up; the application-wide handler of unhandled errors that reopens a
# lost connection.
tavro_add_feature(tavro_core
  SOURCES
    include/tavro/core/oapoll.h
    include/tavro/core/recovery.h
    src/shell/oapoll.cpp
    src/shell/recovery.cpp
  TESTS tests/test_oapoll.cpp)
