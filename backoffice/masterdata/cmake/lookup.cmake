# The pick dialogs of the master-data tables and the lookup-or-select routines.
target_sources(tavro_masterdata PRIVATE include/tavro/masterdata/lookup.h src/lookup.cpp)
tavro_add_gtest(tavro_masterdata_lookup_tests SOURCES tests/test_lookup.cpp tests/masterdatatest.h LIBS tavro_masterdata)
target_include_directories(tavro_masterdata_lookup_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../core/tests)
