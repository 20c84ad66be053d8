# Goods in their colour × size matrix: goods data routines (SKU barcodes, private groups,
# deleting), colours, sizes and their groups, the goods list and editor, the SKU barcode window and
# the goods pickers.
target_sources(tavro_masterdata PRIVATE
  include/tavro/masterdata/goods.h
  include/tavro/masterdata/colorsize.h
  include/tavro/masterdata/goodsforms.h
  src/goods/goodsforms.h
  src/goods/goodsdata.cpp
  src/goods/colorsize.cpp
  src/goods/goodsedit.cpp
  src/goods/goodspickers.cpp)
tavro_add_gtest(tavro_masterdata_goods_tests SOURCES tests/test_goodsdata.cpp tests/test_goodsforms.cpp LIBS tavro_masterdata)
target_include_directories(tavro_masterdata_goods_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../core/tests)
