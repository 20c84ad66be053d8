# The all-documents report "单据汇总信息", and the report base's behaviour on shipped reports.
tavro_add_feature(tavro_reports
  SOURCES
    src/allordermsg/allordermsg.h
    src/allordermsg/allordermsg.cpp
  TESTS
    tests/reportfixture.h
    tests/demofixture.h
    tests/test_reportbase.cpp
    tests/test_allordermsg.cpp
  TEST_LIBS tavro_trade tavro_database tavro_backoffice_testsupport)
