# System rebuild and year-end carry-forward.
tavro_beside_programs(_tavro_demo_data $<TARGET_PROPERTY:tavro_program_data,TAVRO_DEMO_DATA>)
tavro_add_feature(tavro_admin
  SOURCES
    src/rebuild/periodreset.h
    src/rebuild/periodreset.cpp
    src/rebuild/resetforms.cpp
  TESTS
    tests/periodfixture.h
    tests/test_periodreset.cpp
  TEST_INCLUDES src
  TEST_LIBS tavro_backoffice_testsupport
  TEST_DEPENDS tavro_program_data
  TEST_DEFINITIONS "TAVRO_BUILT_DEMO_DATA=\"${_tavro_demo_data}\"")
# The same run in a second program, stopped dead part-way.
add_executable(tavro_admin_test_child tests/adminchild.cpp src/rebuild/periodreset.cpp)
target_include_directories(tavro_admin_test_child PRIVATE src)
target_link_libraries(tavro_admin_test_child PRIVATE tavro_core)
# Started once per test process as a fork server (tavro/test/forkedchild.h).
target_include_directories(tavro_admin_test_child PRIVATE ${PROJECT_SOURCE_DIR}/platform/testsupport)
tavro_beside_programs(_tavro_child $<TARGET_FILE:tavro_admin_test_child>)
tavro_add_feature(tavro_admin
  TESTS tests/test_periodkill.cpp
  TEST_DEPENDS tavro_admin_test_child
  TEST_DEFINITIONS "TAVRO_ADMIN_TEST_CHILD=\"${_tavro_child}\"")
