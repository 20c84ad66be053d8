# Scheduled backup: its settings, the system scheduler's entry and the program's backup command.
tavro_add_feature(tavro_admin
  SOURCES
    include/tavro/admin/backupcommand.h
    src/schedule/backupschedule.h
    src/schedule/backupschedule.cpp
    src/schedule/autobackup.cpp
  TESTS
    tests/test_autobackup.cpp
  TEST_INCLUDES src
  TEST_LIBS tavro_backoffice_testsupport)
