# The warehouse documents' kinds: the shared stock document routines, opening stock, transfer,
# other receipt and issue, loss, assembly and disassembly, and both stocktaking methods.
tavro_add_feature(tavro_documents
  SOURCES include/tavro/documents/stockkinds.h src/kinds/stockdocs.h src/kinds/stockdocs.cpp src/kinds/stockkits.cpp
          src/kinds/stockcheck.cpp
  TESTS tests/test_stockdocs.cpp)
