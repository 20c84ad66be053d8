# The base-data import wizard.
tavro_add_feature(tavro_admin
  SOURCES
    src/import/baseimport.h
    src/import/baseimport.cpp
    src/import/importwizard.cpp
  TESTS
    tests/test_baseimport.cpp
  TEST_INCLUDES src
  TEST_LIBS tavro_backoffice_testsupport)
