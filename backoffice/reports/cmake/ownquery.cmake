# Reports that run their own parameterised query; the ledgers compute their running balances.
tavro_add_feature(tavro_reports
  SOURCES
    src/ownquery/ownquery.h
    src/ownquery/ownquery.cpp
    src/ownquery/ledgers.cpp
  TESTS
    tests/test_ledgers.cpp
  TEST_LIBS tavro_database tavro_trade tavro_warehouse tavro_backoffice_testsupport)
# Purchase advice from the sales orders: shortages turned into a purchase order.
tavro_add_feature(tavro_reports
  SOURCES
    src/advice/purchaseadvice.h
    src/advice/purchaseadvice.cpp
  TESTS
    tests/test_purchaseadvice.cpp
  TEST_LIBS tavro_database tavro_trade tavro_backoffice_testsupport)
