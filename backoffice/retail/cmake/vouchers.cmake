# Shopping and gift vouchers: the list, the editor and the batch issue.
tavro_add_feature(tavro_retail
  SOURCES src/vouchers/vouchers.cpp src/vouchers/vouchers.h
  TESTS tests/test_vouchers.cpp
  TEST_LIBS tavro_backoffice_testsupport)
