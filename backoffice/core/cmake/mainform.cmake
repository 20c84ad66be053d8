# The main window of the back office: start-up, status bar, window mode, switching operator and
# account set, closing; the WeChat settings loader the start-up calls.
tavro_add_feature(tavro_core
  SOURCES
    include/tavro/core/mainform.h
    include/tavro/core/wechatinfo.h
    src/shell/mainform.cpp
    src/session/wechatinfo.cpp
  TESTS tests/test_mainform.cpp)
