# Pinyin codes: the converter and the batch are the services library's; here its installation as
# core's converter and the dialog that regenerates the codes of suppliers, clients and goods.
tavro_add_feature(tavro_masterdata
  SOURCES
    include/tavro/masterdata/pinyin.h
    src/pinyin_batch.cpp
  TESTS tests/test_pinyin.cpp
  TEST_LIBS tavro_backoffice_testsupport)
