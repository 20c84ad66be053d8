# The grid's column settings from the module SQL store (XTSqlField).
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/gridlayout.h src/routines/gridlayout.cpp
  TESTS tests/test_grid.cpp)
