# Lists, editors and type trees of suppliers, clients, cards, shops, cashiers, finance base data,
# employees, departments, stores, brands and goods types; the condition dialog's value pickers; the
# library's one registration of its forms.
tavro_add_feature(tavro_masterdata
  SOURCES
    include/tavro/masterdata/registerforms.h
    src/common/areas.h
    src/common/masterforms.h
    src/common/masterforms.cpp
    src/common/registerforms.cpp
    src/partners/partners.cpp
    src/company/company.cpp
    src/finance/finance.cpp
    src/retail/retail.h
    src/retail/retail.cpp
  TESTS tests/test_baselists.cpp tests/test_inuse.cpp tests/test_editorrules.cpp tests/masterdatatest.h tests/baselistsfixture.h
  TEST_INCLUDES src
  TEST_LIBS tavro_backoffice_testsupport)
