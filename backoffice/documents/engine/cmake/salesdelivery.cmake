# The warehouse sales delivery and return-in: stock, receivable and the settlement with money.
tavro_add_feature(tavro_documents
  SOURCES src/kinds/salesdelivery.cpp
  TESTS tests/test_salesdelivery.cpp)
