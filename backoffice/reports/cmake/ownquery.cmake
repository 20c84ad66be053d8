# Reports that run their own parameterised query; the ledgers compute their running balances.
tavro_add_feature(tavro_reports
  SOURCES
    src/ownquery/ownquery.h
    src/ownquery/ownquery.cpp
    src/ownquery/ledgers.cpp
  TESTS
    tests/test_ledgers.cpp
  TEST_LIBS tavro_database tavro_trade tavro_backoffice_testsupport)
