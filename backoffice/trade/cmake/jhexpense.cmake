# The purchase expense window and its picker, opened through the menu by a plain operator.
tavro_add_feature(tavro_trade
  SOURCES src/jhexpense.h src/jhexpense.cpp
  TESTS tests/test_jhexpense.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
