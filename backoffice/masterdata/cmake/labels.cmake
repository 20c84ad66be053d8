# Label printing: the label list from a goods, a document or picks; template print, direct label
# print through the local label store, Excel, text and handheld exports.
tavro_add_feature(tavro_masterdata
  SOURCES
    include/tavro/masterdata/printbarcode.h
    src/labels/printbarcode.cpp
  TESTS tests/test_labels.cpp
  TEST_LIBS tavro_backoffice_testsupport)
