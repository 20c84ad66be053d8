# The web-shop link: connection, statement batches, goods upload and order download, the
# settings and sync dialogs.
tavro_beside_programs(_tavro_standin ${CMAKE_CURRENT_SOURCE_DIR}/tests/webshop_standin.sql)
tavro_add_feature(tavro_links
  SOURCES
    include/tavro/links/webshop.h
    src/webshop/webshopdb.cpp
    src/webshop/webshopsync.cpp
    src/webshop/webshopforms.cpp
    include/tavro/links/syncworker.h
    src/webshop/syncworker.cpp
  TESTS
    tests/webshopfixture.h
    tests/webshopstandin.h
    tests/test_webshop.cpp
    tests/test_webshopforms.cpp
    tests/test_syncworker.cpp
  TEST_LIBS tavro_backoffice_testsupport
  TEST_DEFINITIONS TAVRO_WEBSHOP_STANDIN="${_tavro_standin}")
