# Document numbers from the bill counters, record keys and codes.
tavro_add_feature(tavro_services
  SOURCES include/tavro/services/numbering.h src/numbering/numbering.cpp
  TESTS tests/test_numbering.cpp)
