# The data grid over Dataset and its column settings from the module SQL store (XTSqlField).
find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(tavro_core PRIVATE
  include/tavro/core/datagrid.h
  src/datagrid.cpp
  src/datagrid_model.cpp
  src/datagrid_layout.cpp
)
tavro_add_gtest(tavro_core_grid_tests SOURCES tests/test_grid.cpp LIBS tavro_core Qt6::Test)
