# Goods in their colour × size matrix: goods data routines (SKU barcodes, private groups,
# deleting), colours, sizes and their groups, the goods list and editor, the goods pickers and the
# barcode input.
tavro_add_feature(tavro_masterdata
  SOURCES
    include/tavro/masterdata/goods.h
    include/tavro/masterdata/colorsize.h
    include/tavro/masterdata/goodsforms.h
    src/goods/goodsforms.h
    src/goods/goodsdata.cpp
    src/goods/colorsize.cpp
    src/goods/goodsedit.cpp
    src/goods/goodspickers.cpp
    src/goods/setbarcode.h
    src/goods/setbarcode.cpp
  TESTS tests/test_goodsdata.cpp tests/test_goodsforms.cpp
  TEST_LIBS tavro_backoffice_testsupport)
