# The module SQL store editor of the developers' menu.
tavro_add_feature(tavro_reports
  SOURCES
    src/sqlmade/sqlmade.h
    src/sqlmade/sqlmade.cpp
  TESTS
    tests/test_sqlmade.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)

# Closing notes typed after module texts in the editor, read by the lists, reports, documents and
# pickers that use them.
tavro_add_feature(tavro_reports
  TESTS
    tests/test_storedtextreaders.cpp
  TEST_LIBS tavro_database tavro_trade tavro_backoffice_testsupport)
