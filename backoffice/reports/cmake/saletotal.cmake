# The monthly sales cross-tables of the till and the back office, opened from procedures.
tavro_add_feature(tavro_reports
  SOURCES
    src/saletotal/gridlistreport.h
    src/saletotal/gridlistreport.cpp
    src/saletotal/saletotal.h
    src/saletotal/saletotal.cpp
  TESTS
    tests/test_saletotal.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
