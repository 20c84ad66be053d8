# The window bases of every document: the document window (actions through the engine, toolbar
# states, printing, export) and the goods and money bill (choosers, goods lines, prices, units,
# barcodes, line arithmetic); tested once over a test-only kind.
tavro_add_feature(tavro_documentforms
  SOURCES
    include/tavro/documentforms/rootorder.h
    include/tavro/documentforms/rootorderbill.h
    include/tavro/documentforms/loginsession.h
    src/fieldedit.h
    src/fieldedit.cpp
    src/guard.h
    src/maskedexport.h
    src/maskedexport.cpp
    src/rootorder.cpp
    src/rootorderbill.cpp
    src/loginsession.cpp
  TESTS tests/testbill.h tests/testbill.cpp tests/test_billwindow.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
