# The sales return: settled at approval like the sales order, posting its stock and balances
# itself, by the return life the purchase return mirrors.
tavro_add_feature(tavro_documents
  SOURCES src/kinds/returns.h src/kinds/returns.cpp src/kinds/salesreturn.cpp
  TESTS tests/test_salesreturn.cpp)
