# The purchase order window and its picker, opened through the menu by a plain operator.
tavro_add_feature(tavro_trade
  SOURCES src/buyorder.h src/buyorder.cpp
  TESTS tests/test_buyorder.cpp tests/buyorderfixture.h
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
# Barcode entry, quick scan and line import through the goods document windows.
tavro_add_feature(tavro_trade
  TESTS tests/test_scanimport.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
