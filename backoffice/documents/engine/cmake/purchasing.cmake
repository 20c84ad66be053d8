# The purchasing documents that follow the order: the warehouse purchase receipt and return-out,
# the purchase expense.
tavro_add_feature(tavro_documents
  SOURCES include/tavro/documents/purchasing.h src/kinds/kindsupport.h src/kinds/purchasereceipt.cpp src/kinds/purchaseexpense.cpp
  TESTS tests/test_purchasereceipt.cpp tests/test_purchaseexpense.cpp)
