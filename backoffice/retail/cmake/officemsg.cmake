# Office messages: the send dialog and the message report.
tavro_add_feature(tavro_retail
  SOURCES src/officemsg/officemsg.cpp src/officemsg/officemsg.h
  TESTS tests/test_officemsg.cpp
  TEST_LIBS tavro_backoffice_testsupport)
