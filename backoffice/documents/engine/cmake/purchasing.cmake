# The purchasing documents that follow the order: the warehouse purchase receipt and return-out.
tavro_add_feature(tavro_documents
  SOURCES include/tavro/documents/purchasing.h src/kinds/kindsupport.h src/kinds/purchasereceipt.cpp
  TESTS tests/test_purchasereceipt.cpp)
