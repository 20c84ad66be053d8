# Goods price and stock lookups of the routine library.
target_sources(tavro_core PRIVATE include/tavro/core/goodsquery.h src/goodsquery.cpp)
tavro_add_gtest(tavro_core_goodsquery_tests SOURCES tests/test_goodsquery.cpp LIBS tavro_core)
