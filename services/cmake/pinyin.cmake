# Pinyin codes of names: the converter with its generated tables (tools/gen_pinyin.py) and the
# batch that regenerates the codes of whole tables.
tavro_add_feature(tavro_services
  SOURCES
    include/tavro/services/pinyin.h
    src/pinyin/pinyin.cpp
    src/pinyin/pinyin_tables.h
    src/pinyin/pinyin_tables.cpp
    src/pinyin/pinyin_batch.cpp
  TESTS tests/test_pinyin.cpp)
