# The purchasing documents that follow the order: the warehouse purchase receipt and return-out,
# the purchase expense and the supplier payment.
tavro_add_feature(tavro_documents
  SOURCES include/tavro/documents/purchasing.h src/kinds/kindsupport.h src/kinds/warehousesource.h src/kinds/warehousesource.cpp
          src/kinds/purchasereceipt.cpp src/kinds/purchaseexpense.cpp src/kinds/purchasereturn.cpp
          src/kinds/supplierpayment.cpp
  TESTS tests/test_purchasereceipt.cpp tests/test_purchaseexpense.cpp tests/test_purchasereturn.cpp tests/test_supplierpayment.cpp
        tests/test_warehousesource.cpp)
