# The sales expense window and its finder, opened through the menu by a plain operator.
tavro_add_feature(tavro_trade
  SOURCES src/xsexpense.h src/xsexpense.cpp
  TESTS tests/test_xsexpense.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
