# The finance documents: other expense, other income and the bank transfer, one family of kinds.
tavro_add_feature(tavro_documents
  SOURCES include/tavro/documents/finance.h src/kinds/financedocs.cpp
  TESTS tests/test_financedocs.cpp)
