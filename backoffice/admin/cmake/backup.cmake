# Backup and restore of the open account set.
tavro_add_feature(tavro_admin
  SOURCES
    src/backup/backupdialogs.cpp
    src/backup/backuppath.h
    src/backup/backuppath.cpp
  TESTS
    tests/test_backupdialogs.cpp
  TEST_INCLUDES src
  TEST_LIBS tavro_backoffice_testsupport)
