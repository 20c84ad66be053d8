# Period bounds, amounts in Chinese capitals, the integer check and the pinyin-code switch.
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/textdate.h src/routines/textdate.cpp
  TESTS tests/test_textdate.cpp)
