# Organisation settings of the open account set.
tavro_add_feature(tavro_core
  SOURCES src/forms/organ.h src/forms/organ.cpp
  TESTS tests/test_organ.cpp)
