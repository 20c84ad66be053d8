# The account wizard (server settings, account-set list, operator login) and operator passwords.
tavro_add_feature(tavro_core
  SOURCES
    include/tavro/core/useaccount.h
    include/tavro/core/operatorpassword.h
    src/startup/useaccount.cpp
    src/session/operatorpassword.cpp
  TESTS tests/test_useaccount.cpp)
