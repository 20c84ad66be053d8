# Barcode entry, the quick-scan dialog and the spreadsheet and stocktaking-file line imports of
# every goods document window.
tavro_add_feature(tavro_documentforms
  SOURCES include/tavro/documentforms/quickscan.h src/quickscan.cpp src/billrows.h src/billscan.cpp)
