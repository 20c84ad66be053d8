# The modal pick dialog of one master-data row (TfrmSelect).
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/select.h src/bases/select.cpp
  TESTS tests/test_select.cpp)
