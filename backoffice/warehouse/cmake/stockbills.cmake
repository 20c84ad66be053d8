# The stock documents of one or two stores: opening stock (with its text import), transfer, other
# receipt and issue and loss, their common header and the pickers of every warehouse document.
tavro_add_feature(tavro_warehouse
  SOURCES src/stockbills.h src/stockbills.cpp
  TESTS tests/test_stockbills.cpp tests/warehousefixture.h
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
