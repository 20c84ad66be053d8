# The cost-price adjustment window ("成本调价单") and its finder.
tavro_add_feature(tavro_retail
  SOURCES src/costadjust/costadjust.h src/costadjust/costadjust.cpp
  TESTS tests/test_costadjust.cpp
  TEST_LIBS tavro_backoffice_testsupport)
