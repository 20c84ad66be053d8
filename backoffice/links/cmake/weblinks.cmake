# The online-marketing sites of the central service database.
tavro_add_feature(tavro_links
  SOURCES
    include/tavro/links/weblinks.h
    src/weblinks/weblinks.cpp
  TESTS
    tests/test_weblinks.cpp
  TEST_LIBS tavro_backoffice_testsupport)
