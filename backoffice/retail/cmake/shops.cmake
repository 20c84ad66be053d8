# Counters ("柜组资料") with their editor and the till settings dialog ("零售店设置"), which is also
# shown on an X screen with and without a window manager.
tavro_add_feature(tavro_retail
  SOURCES src/shops/shops.h src/shops/shops.cpp
  TESTS tests/test_shops.cpp tests/retailfixture.h
  TEST_LIBS tavro_backoffice_testsupport tavro_xtestsupport)
