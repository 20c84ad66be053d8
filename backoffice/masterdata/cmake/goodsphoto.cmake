# Goods photos ("服装图片管理") and stock warning levels ("库存上下限设置"): report-style windows
# that complete their tables before they show them.
tavro_add_feature(tavro_masterdata
  SOURCES
    src/goodsphoto/goodsphoto.h
    src/goodsphoto/goodsphoto.cpp
    src/setwarn/setwarn.h
    src/setwarn/setwarn.cpp
  TESTS tests/test_goodsphoto.cpp
  TEST_INCLUDES src
  TEST_LIBS tavro_backoffice_testsupport)
