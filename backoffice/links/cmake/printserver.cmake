# The handhelds' print server and its window.
tavro_add_feature(tavro_links
  SOURCES
    include/tavro/links/pdaprint.h
    src/printserver/pdaserver.cpp
    src/printserver/pdaprintform.cpp
  TESTS
    tests/test_printserver.cpp
  TEST_LIBS tavro_backoffice_testsupport)
