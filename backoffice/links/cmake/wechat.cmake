# The central service database's writers and the WeChat public-account settings.
tavro_add_feature(tavro_links
  SOURCES
    include/tavro/links/centraldb.h
    src/wechat/centraldb.cpp
    src/wechat/wechatforms.cpp
    include/tavro/links/wxnews.h
    src/wechat/wxnews.cpp
  TESTS
    tests/test_wechat.cpp
    tests/test_wxnews.cpp
  TEST_LIBS tavro_backoffice_testsupport)
