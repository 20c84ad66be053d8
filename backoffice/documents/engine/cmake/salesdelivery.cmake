# The warehouse sales delivery and return-in: stock, receivable and the settlement with money.
tavro_add_feature(tavro_documents
  SOURCES src/kinds/kindsupport.h src/kinds/kindsupport.cpp src/kinds/warehousesource.h src/kinds/salesdelivery.cpp
  TESTS tests/test_salesdelivery.cpp)
# The sales expense: the client's receivable by expense type, or a receipt of its own with "结款".
tavro_add_feature(tavro_documents
  SOURCES src/kinds/salesexpense.cpp
  TESTS tests/test_salesexpense.cpp)
# The customer receipt: pay types, collation of the settled deliveries and expenses.
tavro_add_feature(tavro_documents
  SOURCES src/kinds/payments.h src/kinds/payments.cpp
  TESTS tests/test_customerreceipt.cpp)
