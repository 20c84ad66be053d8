# Assembly and disassembly: the kit in the header, its components in the lines.
tavro_add_feature(tavro_warehouse
  SOURCES src/kits.h src/kits.cpp
  TESTS tests/test_kits.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
