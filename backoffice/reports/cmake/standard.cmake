# The standard reports: one form configured by a settings row per report; the first rows are the
# purchase-order reports, opened through the menu by a plain operator.
tavro_add_feature(tavro_reports
  SOURCES
    src/standard/standardreport.h
    src/standard/standardreport.cpp
    src/standard/purchasereports.cpp
    src/standard/orderreports.cpp
    src/standard/settlementreports.cpp
    src/standard/warehousereports.cpp
    src/standard/productionreports.cpp
    src/standard/financereports.cpp
    src/standard/tillreports.cpp
    src/standard/analysisreports.cpp
    src/standard/clientreports.cpp
    src/standard/mobilereports.cpp
    src/standard/storemovementcs.h
    src/standard/storemovementcs.cpp
  TESTS
    tests/standardfixture.h
    tests/test_standardreport.cpp
    tests/test_productionreports.cpp
    tests/test_financereports.cpp
    tests/test_warehousereports.cpp
    tests/test_tillreports.cpp
    tests/test_analysisreports.cpp
    tests/test_mobilereports.cpp
    tests/test_clientreports.cpp
    tests/test_storemovementcs.cpp
  TEST_LIBS tavro_database tavro_trade tavro_warehouse tavro_masterdata tavro_production tavro_retail tavro_backoffice_testsupport)
