# The module SQL store editor of the developers' menu.
tavro_add_feature(tavro_reports
  SOURCES
    src/sqlmade/sqlmade.h
    src/sqlmade/sqlmade.cpp
  TESTS
    tests/test_sqlmade.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
