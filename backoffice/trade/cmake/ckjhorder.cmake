# The warehouse purchase receipt and return-out window with its pickers, opened through the menu
# by a plain operator.
tavro_add_feature(tavro_trade
  SOURCES src/ckjhorder.h src/ckjhorder.cpp
  TESTS tests/test_ckjhorder.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
