# Organisation settings of the open account set.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_sources(tavro_core PRIVATE include/tavro/core/organ.h src/organ.cpp)
tavro_add_gtest(tavro_core_organ_tests SOURCES tests/test_organ.cpp tests/accountsetsfixture.h LIBS tavro_core Qt6::Test)
