# Label printing: the label list from a goods, a document or picks; template print, direct label
# print through the local label store, Excel, text and handheld exports.
target_sources(tavro_masterdata PRIVATE
  include/tavro/masterdata/printbarcode.h
  src/labels/printbarcode.cpp)
tavro_add_gtest(tavro_masterdata_labels_tests SOURCES tests/test_labels.cpp LIBS tavro_masterdata)
target_include_directories(tavro_masterdata_labels_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../core/tests)
pkg_check_modules(TAVRO_LABELS_FREEXL REQUIRED IMPORTED_TARGET freexl)
target_link_libraries(tavro_masterdata_labels_tests PRIVATE PkgConfig::TAVRO_LABELS_FREEXL)
