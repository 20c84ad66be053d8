# Pinyin codes: the converter with its generated tables (tools/gen_pinyin.py), the batch that
# regenerates the codes of suppliers, clients and goods, and its dialog.
tavro_add_feature(tavro_masterdata
  SOURCES
    include/tavro/masterdata/pinyin.h
    src/pinyin.cpp
    src/pinyin_tables.h
    src/pinyin_tables.cpp
    src/pinyin_batch.cpp
  TESTS tests/test_pinyin.cpp
  TEST_LIBS tavro_backoffice_testsupport)
