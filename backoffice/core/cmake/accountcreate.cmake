# Account-set creation and options, and the protective dialogs around account-set operations.
tavro_add_feature(tavro_core
  SOURCES
    include/tavro/core/createaccount.h
    include/tavro/core/accountdialogs.h
    src/startup/createaccount.cpp
    src/startup/accountdialogs.cpp
  TESTS tests/test_accountcreate.cpp)
