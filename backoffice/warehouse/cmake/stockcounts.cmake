# Stocktaking by method one (one sheet) and method two (whole-store count and count entries).
tavro_add_feature(tavro_warehouse
  SOURCES src/stockcounts.h src/stockcounts.cpp
  TESTS tests/test_stockcounts.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
