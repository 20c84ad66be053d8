# The sales return window, taking a sales order's delivered lines over, opened through the menu
# by a plain operator.
tavro_add_feature(tavro_trade
  SOURCES src/salereturnorder.h src/salereturnorder.cpp
  TESTS tests/test_salereturnorder.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
