# The promotion scheme window ("促销方案设置"), its finder and the store chooser.
tavro_add_feature(tavro_retail
  SOURCES src/promotions/promotions.h src/promotions/promotions.cpp
  TESTS tests/test_promotions.cpp
  TEST_LIBS tavro_backoffice_testsupport)
