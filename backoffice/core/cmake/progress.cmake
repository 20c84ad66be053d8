# Busy windows of long work (schema upgrade, demo account set) and their animation.
target_sources(tavro_core PRIVATE include/tavro/core/progress.h src/progress.cpp)
tavro_add_gtest(tavro_core_progress_tests SOURCES tests/test_progress.cpp LIBS tavro_core)
