# Document numbers from the bill counters, record keys and codes.
target_sources(tavro_core PRIVATE src/billno.cpp)
tavro_add_gtest(tavro_core_billno_tests SOURCES tests/test_billno.cpp LIBS tavro_core)
