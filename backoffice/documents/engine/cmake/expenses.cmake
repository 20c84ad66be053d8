# The expense life the purchase and the sales expense share.
tavro_add_feature(tavro_documents
  SOURCES src/kinds/expenses.h src/kinds/expenses.cpp)
