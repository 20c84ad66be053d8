# Money and goods through chains of trade documents: take-overs, returns, generated settlements.
tavro_add_feature(tavro_documents
  TESTS tests/test_tradechains.cpp)
