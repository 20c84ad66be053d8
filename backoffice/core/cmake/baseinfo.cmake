# List and single-record editor bases.
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/baseinfo.h src/bases/baseinfo.cpp
  TESTS tests/test_baseinfo.cpp)
