# The promotion scheme (its approval into the goods master and the gift goods) and the cost-price
# adjustment (its approval into the stock rows, the goods and every sales line's cost).
tavro_add_feature(tavro_documents
  SOURCES include/tavro/documents/retailkinds.h src/kinds/promotion.cpp src/kinds/costadjustment.cpp
  TESTS tests/test_promotion.cpp)
