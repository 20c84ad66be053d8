# The main window of the back office: start-up, status bar, window mode, switching operator and
# account set, closing; the WeChat settings loader the start-up calls.
target_sources(tavro_core PRIVATE
  include/tavro/core/mainform.h
  include/tavro/core/wechatinfo.h
  src/mainform.cpp
  src/wechatinfo.cpp
)
tavro_add_gtest(tavro_core_mainform_tests SOURCES tests/test_mainform.cpp LIBS tavro_core)
