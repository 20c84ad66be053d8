# User-defined reports: the administrator's list and editor, the run-time windows and the query
# fields, over the module SQL store; the report's text is read under a read-only, time-limited guard.
tavro_add_feature(tavro_reports
  SOURCES
    src/userreports/userreport.h
    src/userreports/userreport.cpp
    src/userreports/userreportforms.h
    src/userreports/userreportlist.cpp
    src/userreports/userreportrunner.cpp
    src/userreports/queryfields.h
    src/userreports/queryfields.cpp
  TESTS
    tests/test_userreports.cpp
  TEST_LIBS tavro_database tavro_trade tavro_backoffice_testsupport)
