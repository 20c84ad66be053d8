# The document and its life: load, validation, save, copy, delete and the action frame, with the
# session of the running program; the round trip and fault tests run over every kind.
# A second workstation for the concurrency tests on the embedded engine, a process of its own.
add_executable(tavro_documents_test_child tests/documentchild.cpp)
target_link_libraries(tavro_documents_test_child PRIVATE tavro_documents)
# Started once per test process as a fork server (tavro/test/forkedchild.h).
target_include_directories(tavro_documents_test_child PRIVATE ${PROJECT_SOURCE_DIR}/platform/testsupport)

tavro_beside_programs(_tavro_child $<TARGET_FILE:tavro_documents_test_child>)
tavro_add_feature(tavro_documents
  SOURCES src/document.cpp src/session.cpp src/countersession.cpp
  TESTS tests/documentfixture.cpp tests/test_document.cpp tests/test_faults.cpp tests/test_concurrency.cpp
  TEST_DEPENDS tavro_documents_test_child
  TEST_DEFINITIONS "TAVRO_DOCUMENTS_CHILD=\"${_tavro_child}\"")
