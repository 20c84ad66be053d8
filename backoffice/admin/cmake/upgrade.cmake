# The upgrade-package maker.
tavro_add_feature(tavro_admin
  SOURCES
    src/upgrade/packagemaker.h
    src/upgrade/packagemaker.cpp
    src/upgrade/createupgrade.cpp
  TESTS
    tests/test_packagemaker.cpp
  TEST_INCLUDES src
  TEST_LIBS tavro_backoffice_testsupport)
