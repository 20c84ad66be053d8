# The workstation's document defaults.
tavro_add_feature(tavro_links
  SOURCES
    include/tavro/links/defaults.h
    src/defaults/selectset.cpp
  TESTS
    tests/test_defaults.cpp
  TEST_LIBS tavro_backoffice_testsupport)
