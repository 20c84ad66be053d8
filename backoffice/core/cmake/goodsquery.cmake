# Goods price and stock lookups of the routine library.
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/goodsquery.h src/routines/goodsquery.cpp
  TESTS tests/test_goodsquery.cpp)
