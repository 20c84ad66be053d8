# Pinyin codes: the converter with its generated tables (tools/gen_pinyin.py), the batch that
# regenerates the codes of suppliers, clients and goods, and its dialog.
target_sources(tavro_masterdata PRIVATE
  include/tavro/masterdata/pinyin.h
  src/pinyin.cpp
  src/pinyin_tables.h
  src/pinyin_tables.cpp
  src/pinyin_batch.cpp)
tavro_add_gtest(tavro_masterdata_pinyin_tests SOURCES tests/test_pinyin.cpp LIBS tavro_masterdata tavro_database)
target_include_directories(tavro_masterdata_pinyin_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../core/tests)
