# The web-shop order and delivery windows (sales-side documents with the client's credit).
target_link_libraries(tavro_links PUBLIC tavro_trade)
tavro_add_feature(tavro_links
  SOURCES
    src/webshopdocs/webshopdocs.h
    src/webshopdocs/webshopdocs.cpp
  TESTS
    tests/test_webshopdocs.cpp
  TEST_LIBS tavro_backoffice_testsupport tavro_reports)
