# A goods line's unit changed in the purchase and the sales windows, typed by a plain operator.
tavro_add_feature(tavro_trade
  TESTS tests/test_lineunits.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
