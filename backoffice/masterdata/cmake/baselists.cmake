# Lists, editors and type trees of suppliers, clients, cards, shops, cashiers, finance base data,
# employees, departments, stores, brands and goods types; the condition dialog's value pickers.
target_sources(tavro_masterdata PRIVATE
  include/tavro/masterdata/masterforms.h
  src/common/areas.h
  src/common/masterforms.h
  src/common/masterforms.cpp
  src/common/registerforms.cpp
  src/partners/partners.cpp
  src/company/company.cpp
  src/finance/finance.cpp
  src/retail/retail.h
  src/retail/retail.cpp)
tavro_add_gtest(tavro_masterdata_baselists_tests SOURCES tests/test_baselists.cpp tests/masterdatatest.h tests/baselistsfixture.h
  LIBS tavro_masterdata)
target_include_directories(tavro_masterdata_baselists_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../core/tests ${CMAKE_CURRENT_SOURCE_DIR}/src)
