# The kinds: the registry and the orders of both sides.
tavro_add_feature(tavro_documents
  SOURCES src/kinds/kinds.cpp src/kinds/orders.h src/kinds/orders.cpp src/kinds/purchaseorder.cpp src/kinds/salesorder.cpp
  TESTS tests/test_purchaseorder.cpp tests/test_salesorder.cpp)
