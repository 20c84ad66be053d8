# The modal pick dialog of one master-data row (TfrmSelect).
find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(tavro_core PRIVATE include/tavro/core/select.h src/select.cpp)
tavro_add_gtest(tavro_core_select_tests SOURCES tests/test_select.cpp tests/selectfixture.h LIBS tavro_core Qt6::Test)
