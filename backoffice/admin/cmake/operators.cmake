# Operators, their rights and the password change.
tavro_add_feature(tavro_admin
  SOURCES
    src/operators/rightsdata.h
    src/operators/rightsdata.cpp
    src/operators/operators.cpp
    src/operators/userrights.cpp
  TESTS
    tests/adminfixture.h
    tests/test_rightsdata.cpp
    tests/test_operators.cpp
  TEST_INCLUDES src
  TEST_LIBS tavro_backoffice_testsupport)
