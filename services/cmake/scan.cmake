# Barcode scanning (trimming, SKU lookup, scan and stocktaking files) and the spreadsheet line import.
tavro_add_feature(tavro_services
  SOURCES include/tavro/services/scanentry.h src/scan/scanentry.cpp
          include/tavro/services/lineimport.h src/scan/lineimport.cpp
  TESTS tests/test_scanentry.cpp)
