# System rebuild and year-end carry-forward.
tavro_add_feature(tavro_admin
  SOURCES
    src/rebuild/periodreset.h
    src/rebuild/periodreset.cpp
    src/rebuild/resetforms.cpp
  TESTS
    tests/test_periodreset.cpp
  TEST_INCLUDES src
  TEST_LIBS tavro_backoffice_testsupport)
