# Period bounds, amounts in Chinese capitals, the integer check and the pinyin-code switch.
target_sources(tavro_core PRIVATE src/textdate.cpp)

tavro_add_gtest(tavro_core_textdate_tests SOURCES tests/test_textdate.cpp LIBS tavro_core)
