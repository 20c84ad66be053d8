# The sales order window and its picker, opened through the menu by a plain operator.
tavro_add_feature(tavro_trade
  SOURCES include/tavro/trade/salesbill.h src/salesbill.h src/salesbill.cpp src/saleorder.h src/saleorder.cpp
  TESTS tests/test_saleorder.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
