# The purchase return window, opened through the menu by a plain operator.
tavro_add_feature(tavro_trade
  SOURCES src/buyreturnorder.h src/buyreturnorder.cpp
  TESTS tests/test_buyreturnorder.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
