# Several programs at once and programs killed part-way: a second program the tests start as
# another workstation, or stop dead after a given number of statements.
add_executable(tavro_test_child tests/testchild.cpp)
target_link_libraries(tavro_test_child PRIVATE tavro_core)
# Started once per test process as a fork server (tavro/test/forkedchild.h).
target_include_directories(tavro_test_child PRIVATE ${PROJECT_SOURCE_DIR}/platform/testsupport)
tavro_beside_programs(_tavro_child $<TARGET_FILE:tavro_test_child>)
tavro_beside_programs(_tavro_demo_backup $<TARGET_PROPERTY:tavro_program_data,TAVRO_DEMO_BACKUP>)
tavro_add_feature(tavro_core
  TESTS tests/test_processes.cpp tests/test_hostileinput.cpp
  TEST_DEPENDS tavro_test_child tavro_program_data
  TEST_DEFINITIONS
    "TAVRO_TEST_CHILD=\"${_tavro_child}\""
    "TAVRO_BUILT_DEMO_BACKUP=\"${_tavro_demo_backup}\"")
