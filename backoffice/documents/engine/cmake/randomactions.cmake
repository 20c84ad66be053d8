# The random-sequence test: a program of its own, as it links the till's sale engine and the
# retail day close beside the documents engine.
tavro_add_gtest(tavro_randomactions_tests
  SOURCES tests/documentfixture.cpp tests/randomactions/randomactions.cpp tests/randomactions/test_randomactions.cpp
          ${PROJECT_SOURCE_DIR}/pos/data/tests/postest.cpp
  LIBS tavro_documents tavro_possale tavro_retail tavro_database_testsupport)
target_include_directories(tavro_randomactions_tests PRIVATE tests tests/randomactions ${PROJECT_SOURCE_DIR}/pos/data/tests)
