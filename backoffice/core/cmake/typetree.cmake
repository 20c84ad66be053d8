# Classification trees of the type tables: loading, the node editor and the tree dialog (manager
# and picker).
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/typetree.h src/bases/typetree.cpp
  TESTS tests/test_typetree.cpp)
