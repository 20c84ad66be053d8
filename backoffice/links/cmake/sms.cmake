# SMS broadcast through the gateway's SMS service database, and its account settings.
tavro_add_feature(tavro_links
  SOURCES
    include/tavro/links/sms.h
    src/sms/sms.cpp
    src/sms/smsforms.cpp
  TESTS
    tests/linksfixture.h
    tests/test_sms.cpp
  TEST_LIBS tavro_backoffice_testsupport)
