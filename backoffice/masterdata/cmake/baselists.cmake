# Lists, editors and type trees of suppliers, clients, cards, shops, cashiers, finance base data,
# employees, departments, stores, brands and goods types; the condition dialog's value pickers.
tavro_add_feature(tavro_masterdata
  SOURCES src/common/areas.h src/common/masterforms.h src/common/masterforms.cpp src/common/registerforms.cpp
          src/partners/partners.cpp src/company/company.cpp src/finance/finance.cpp src/retail/retail.h src/retail/retail.cpp
  TESTS tests/test_baselists.cpp tests/baselistsfixture.h tests/masterdatatest.h
  TEST_INCLUDES ../core/tests src)
