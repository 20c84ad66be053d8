# The mobile client's display defaults (its totals are standard reports).
tavro_add_feature(tavro_links
  SOURCES
    src/mobile/mobileset.cpp
  TESTS
    tests/test_mobileset.cpp
  TEST_LIBS tavro_backoffice_testsupport)
