# Goods price and stock queries, SKU barcode lookup.
tavro_add_feature(tavro_services
  SOURCES include/tavro/services/goodsquery.h src/goods/goodsquery.cpp
  TESTS tests/test_goodsquery.cpp)
