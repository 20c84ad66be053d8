# The base form family of the back office (TfrmRoot, TfrmRootSui, TfrmRootDialog, TfrmRootMDI).
find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(tavro_core PRIVATE
  include/tavro/core/rootform.h
  src/rootform.cpp
  src/rootform_family.cpp
  src/rootform_routines.cpp
)
tavro_add_gtest(tavro_core_rootform_tests SOURCES tests/test_rootform.cpp LIBS tavro_core Qt6::Test)
