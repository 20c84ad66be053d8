# Posting routines and the line arithmetic the windows run.
tavro_add_feature(tavro_documents
  SOURCES src/postings.cpp src/linecalc.cpp
  TESTS tests/test_postings.cpp tests/test_linecalc.cpp tests/test_lineunits.cpp
        tests/test_booksbalance.cpp)
