# The account wizard (server settings, account-set list, operator login) and operator passwords.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(tavro_core PRIVATE
  include/tavro/core/useaccount.h
  include/tavro/core/operatorpassword.h
  src/useaccount.cpp
  src/operatorpassword.cpp
)
tavro_add_gtest(tavro_core_useaccount_tests SOURCES tests/test_useaccount.cpp tests/accountsetsfixture.h LIBS tavro_core Qt6::Test)
