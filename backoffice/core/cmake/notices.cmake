# Notice board and memo book, the core library's lists on the list and editor bases.
tavro_add_feature(tavro_core
  SOURCES src/forms/notices.h src/forms/notices.cpp
  TESTS tests/test_notices.cpp)
