# The supplier payment window, its open-payables dialog and its picker, opened through the menu
# by a plain operator.
tavro_add_feature(tavro_trade
  SOURCES src/jhpay.h src/jhpay.cpp
  TESTS tests/test_jhpay.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
