# Operator rights, client ownership and operator passwords.
tavro_add_feature(tavro_services
  SOURCES
    include/tavro/services/rights.h
    include/tavro/services/passwords.h
    src/rights/rights.cpp
    src/rights/passwords.cpp
  TESTS tests/test_rights.cpp)
