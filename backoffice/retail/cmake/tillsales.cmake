# The till sales browser ("前台零售单") with its finder, and the cashiers' shift log.
tavro_add_feature(tavro_retail
  SOURCES src/tillsales/tillsales.h src/tillsales/tillsales.cpp
  TESTS tests/test_tillsales.cpp
  TEST_LIBS tavro_backoffice_testsupport)
