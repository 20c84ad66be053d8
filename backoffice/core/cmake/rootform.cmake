# The base form family of the back office (TfrmRoot, TfrmRootSui, TfrmRootDialog, TfrmRootMDI).
tavro_add_feature(tavro_core
  SOURCES
    include/tavro/core/rootform.h
    src/bases/rootform.cpp
    src/bases/rootform_family.cpp
    src/bases/rootform_routines.cpp
  TESTS tests/test_rootform.cpp)
