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
# The help pages of the WeChat and payment settings ship in the program home's Help folder; a
# setting in ConfigServer.ini may name other pages.
get_target_property(TAVRO_LINKS_UPGRADE_PACKAGE tavro_program_data TAVRO_UPGRADE_PACKAGE)
get_filename_component(TAVRO_LINKS_HOME ${TAVRO_LINKS_UPGRADE_PACKAGE} DIRECTORY)
file(GLOB TAVRO_HELP_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/help/*.html)
set(TAVRO_HELP_OUTPUTS)
foreach(page IN LISTS TAVRO_HELP_PAGES)
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${TAVRO_LINKS_HOME}/Help/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page} ${TAVRO_LINKS_HOME}/Help/${name}
    DEPENDS ${page} VERBATIM)
  list(APPEND TAVRO_HELP_OUTPUTS ${TAVRO_LINKS_HOME}/Help/${name})
endforeach()
add_custom_target(tavro_help_pages ALL DEPENDS ${TAVRO_HELP_OUTPUTS})
tavro_beside_programs(_tavro_help ${TAVRO_LINKS_HOME}/Help)
tavro_add_feature(tavro_links TEST_DEPENDS tavro_help_pages
  TEST_DEFINITIONS "TAVRO_BUILT_HELP_DIR=\"${_tavro_help}\"")
