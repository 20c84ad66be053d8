# The pick dialogs of the master-data tables and the lookup-or-select routines.
tavro_add_feature(tavro_masterdata
  SOURCES include/tavro/masterdata/lookup.h src/lookup.cpp
  TESTS tests/test_lookup.cpp tests/masterdatatest.h
  TEST_LIBS tavro_backoffice_testsupport)
