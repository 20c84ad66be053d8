# Customer ownership: the share and transfer wizards and the widget-free change they finish with.
tavro_add_feature(tavro_retail
  SOURCES include/tavro/retail/ownership.h src/clients/ownership.cpp src/clients/ownerwizard.cpp src/clients/ownerwizard.h
  TESTS tests/test_clients.cpp
  TEST_LIBS tavro_backoffice_testsupport)
