# Query conditions: the builder of SQL conditions from condition rows, the condition dialog and the
# base form's routine that runs it; and the grid's spreadsheet export.
target_sources(tavro_core PRIVATE
  include/tavro/core/condition.h
  include/tavro/core/gridexport.h
  src/condition.cpp
  src/condition_dialog.cpp
  src/gridexport.cpp
)

find_package(Qt6 REQUIRED COMPONENTS Test)
tavro_add_gtest(tavro_core_condition_tests
  SOURCES tests/test_condition.cpp tests/test_gridexport.cpp tests/xlsreadback.h
  LIBS tavro_core Qt6::Test)
# The grid export test reads the written sheet back with freexl.
pkg_check_modules(TAVRO_CONDITION_FREEXL REQUIRED IMPORTED_TARGET freexl)
target_link_libraries(tavro_core_condition_tests PRIVATE PkgConfig::TAVRO_CONDITION_FREEXL)
