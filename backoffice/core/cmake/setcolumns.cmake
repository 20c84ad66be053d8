# The grid column editor of the module SQL store and the grid command that opens it.
tavro_add_feature(tavro_core
  SOURCES src/forms/setcolumns.h src/forms/setcolumns.cpp
  TESTS tests/test_setcolumns.cpp)
