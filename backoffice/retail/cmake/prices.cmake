# The goods price editor ("设置商品价格").
tavro_add_feature(tavro_retail
  SOURCES src/prices/goodsprice.cpp src/prices/goodsprice.h
  TESTS tests/test_goodsprice.cpp
  TEST_LIBS tavro_backoffice_testsupport)
