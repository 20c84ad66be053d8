# Document numbers from the bill counters, record keys and codes.
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/billno.h src/routines/billno.cpp
  TESTS tests/test_billno.cpp)
