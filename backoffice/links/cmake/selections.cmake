# The workstation's default selections of new documents.
tavro_add_feature(tavro_links
  SOURCES
    src/selections/defaultselect.cpp
  TESTS
    tests/test_defaultselect.cpp
  TEST_LIBS tavro_backoffice_testsupport)
