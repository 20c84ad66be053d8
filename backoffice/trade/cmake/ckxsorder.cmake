# The warehouse sales delivery and return-in window, its finder and the sales-return picker it
# fills from, opened through the menu by a plain operator.
tavro_add_feature(tavro_trade
  SOURCES src/ckxsorder.h src/ckxsorder.cpp
  TESTS tests/test_ckxsorder.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
