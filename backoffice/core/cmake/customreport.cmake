# The user-defined report menu of the main window.
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/customreport.h src/shell/customreport.cpp
  TESTS tests/test_customreport.cpp)
