# The supplier payment and customer receipt windows on one base, with their open-documents
# dialogs, opened through the menu by a plain operator.
tavro_add_feature(tavro_trade
  SOURCES src/paybill.h src/paybill.cpp src/jhpay.h src/jhpay.cpp src/xspay.h src/xspay.cpp
  TESTS tests/test_paybill.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
