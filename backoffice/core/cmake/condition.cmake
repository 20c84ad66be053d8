# Query conditions: the builder of SQL conditions from condition rows, the condition dialog and the
# base form's routine that runs it; and the grid's spreadsheet export as the forms use it.
tavro_add_feature(tavro_core
  SOURCES
    include/tavro/core/condition.h
    src/routines/condition.cpp
    src/bases/condition_dialog.cpp
  TESTS tests/test_condition.cpp tests/test_gridexport.cpp)
