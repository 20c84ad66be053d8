# The promotion scheme: validation, and its approval into the goods master and the gift goods.
tavro_add_feature(tavro_documents
  SOURCES include/tavro/documents/retailkinds.h src/kinds/promotion.cpp
  TESTS tests/test_promotion.cpp)
