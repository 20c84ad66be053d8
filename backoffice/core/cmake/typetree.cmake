# Classification trees of the type tables: loading, the node editor and the tree dialog (manager
# and picker).
target_sources(tavro_core PRIVATE
  include/tavro/core/typetree.h
  src/typetree.cpp
)
tavro_add_gtest(tavro_core_typetree_tests SOURCES tests/test_typetree.cpp tests/baseinfofixture.h LIBS tavro_core)
