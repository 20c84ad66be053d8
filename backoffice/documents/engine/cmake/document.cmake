# The document and its life: load, validation, save, copy, delete and the action frame, with the
# session of the running program; the round trip and fault tests run over every kind.
tavro_add_feature(tavro_documents
  SOURCES src/document.cpp src/session.cpp src/loginsession.cpp
  TESTS tests/documentfixture.cpp tests/test_document.cpp tests/test_faults.cpp tests/test_concurrency.cpp
  TEST_LIBS tavro_core)
