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
# The WeChat windows: payment settings, voucher campaign and membership-card settings, keyword
# auto-replies, reply messages with their news articles and the HTML editor of the articles.
tavro_add_feature(tavro_links
  SOURCES
    src/wechat/wechatwindows.h
    src/wechat/wechatcommon.cpp
    src/wechat/htmledit.h
    src/wechat/htmledit.cpp
    src/wechat/wxpayset.cpp
    src/wechat/wxcampaign.cpp
    src/wechat/wxautoreply.cpp
    src/wechat/wxmsgforms.cpp
  TESTS
    tests/test_wechatwindows.cpp
    tests/test_htmledit.cpp
    tests/test_wxmessages.cpp)
# The keyword and message lists stand on the base lists' list and editor.
target_link_libraries(tavro_links PUBLIC tavro_masterdata)
