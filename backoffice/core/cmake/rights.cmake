# Operator rights, price masking and client ownership.
target_sources(tavro_core PRIVATE include/tavro/core/rights.h src/rights.cpp)
tavro_add_gtest(tavro_core_rights_tests SOURCES tests/test_rights.cpp LIBS tavro_core)
