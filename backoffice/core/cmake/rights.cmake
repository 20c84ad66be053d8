# Operator rights, price masking and client ownership.
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/rights.h src/session/rights.cpp
  TESTS tests/test_rights.cpp)
