# The customer receipt window, its open-receivables dialog and its finder.
tavro_add_feature(tavro_trade
  SOURCES src/xspay.h src/xspay.cpp
  TESTS tests/test_xspay.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
