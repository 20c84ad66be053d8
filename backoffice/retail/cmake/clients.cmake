# Customer relations: the share and transfer wizards of customer ownership with the widget-free
# change they finish with, and the short lists of the customer records.
tavro_add_feature(tavro_retail
  SOURCES include/tavro/retail/ownership.h src/clients/ownership.cpp src/clients/ownerwizard.cpp src/clients/ownerwizard.h
    src/clients/crmlists.cpp src/clients/crmlists.h src/clients/clientmanage.cpp src/clients/clientmanage.h
  TESTS tests/test_clients.cpp tests/test_crmlists.cpp tests/test_clientmanage.cpp
  TEST_LIBS tavro_backoffice_testsupport)
