# The operator log viewer.
tavro_add_feature(tavro_admin
  SOURCES
    src/systemlog/systemlog.cpp
  TESTS
    tests/test_systemlog.cpp
  TEST_INCLUDES src
  TEST_LIBS tavro_backoffice_testsupport)
