# SMS broadcast through the gateway's SMS service database, and its account settings.
tavro_add_feature(tavro_links
  SOURCES
    include/tavro/links/sms.h
    src/sms/sms.cpp
    src/sms/smsforms.cpp
    src/sms/smsorder.h
    src/sms/smsorder.cpp
  TESTS
    tests/linksfixture.h
    tests/test_sms.cpp
    tests/test_smsorder.cpp
  TEST_INCLUDES src
  TEST_LIBS tavro_backoffice_testsupport)
# The broadcast is a document of the document framework.
target_link_libraries(tavro_links PUBLIC tavro_documentforms)
