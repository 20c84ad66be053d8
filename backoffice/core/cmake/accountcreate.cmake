# Account-set creation and options, and the protective dialogs around account-set operations.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(tavro_core PRIVATE
  include/tavro/core/createaccount.h
  include/tavro/core/accountdialogs.h
  include/tavro/core/radiogroup.h
  src/createaccount.cpp
  src/accountdialogs.cpp
  src/fieldbinding.h
  src/formbuild.h
)
tavro_add_gtest(tavro_core_accountcreate_tests SOURCES tests/test_accountcreate.cpp tests/accountsetsfixture.h LIBS tavro_core Qt6::Test)
