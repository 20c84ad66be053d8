# Goods price and stock lookups on the shared connection (the routines are the services library's).
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/goodsquery.h src/routines/goodsquery.cpp)
