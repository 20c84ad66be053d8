# Barcode scanning into the warehouse documents through their windows.
tavro_add_feature(tavro_warehouse
  TESTS tests/test_stockscan.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
