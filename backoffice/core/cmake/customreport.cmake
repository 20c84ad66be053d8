# The user-defined report menu of the main window.
target_sources(tavro_core PRIVATE
  include/tavro/core/customreport.h
  src/customreport.cpp
)
tavro_add_gtest(tavro_core_customreport_tests SOURCES tests/test_customreport.cpp LIBS tavro_core)
