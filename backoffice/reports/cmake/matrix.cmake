# The colour x size cross-tabs of stock, sales, purchases and sales orders, one column per size.
tavro_add_feature(tavro_reports
  SOURCES
    src/matrix/sizematrix.h
    src/matrix/sizematrix.cpp
  TESTS
    tests/shippedsetfixture.h
    tests/test_sizematrix.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
