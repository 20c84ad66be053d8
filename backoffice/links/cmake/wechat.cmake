# The central service database's writers and the WeChat public-account settings.
tavro_add_feature(tavro_links
  SOURCES
    include/tavro/links/centraldb.h
    src/wechat/centraldb.cpp
    src/wechat/wechatforms.cpp
  TESTS
    tests/test_wechat.cpp
  TEST_LIBS tavro_backoffice_testsupport)
