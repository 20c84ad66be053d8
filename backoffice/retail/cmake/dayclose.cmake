# The retail day close (widget-free, set-based) and its dialog with the retail data check.
tavro_add_feature(tavro_retail
  SOURCES include/tavro/retail/retailclose.h src/dayclose/retailclose.cpp src/dayclose/dayclose.h src/dayclose/dayclose.cpp
  TESTS tests/test_dayclose.cpp
  TEST_LIBS tavro_backoffice_testsupport)
