# Upgrade package format, and the data files the build puts into the program home:
#   <home>/Data/Tavr.dat   template account-set backup (new "正式数据" sets)
#   <home>/Data/yszt.dat   demo account-set backup (the first start's default set and new "演示数据"
#                          sets): the template with the rows of database/demo/*.sql, one readable
#                          file per subsystem, run in name order; bench/ then closes its till days
#                          and adds the generator's documents
#   <home>/Upgrade.dat     upgrade package (schema scripts and system metadata)
# <home> is the folder the executables are written to: CMAKE_RUNTIME_OUTPUT_DIRECTORY when the
# project sets one, else <build>/bin. Both files are rebuilt whenever the tool is, which is
# whenever a migration, metadata or module SQL file compiled into tavro_database changes.
target_sources(tavro_database PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src/upgradepackage.cpp)

if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(TAVRO_PROGRAM_HOME ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  set(TAVRO_PROGRAM_HOME ${CMAKE_BINARY_DIR}/bin)
endif()
set(TAVRO_DEMO_BACKUP ${TAVRO_PROGRAM_HOME}/Data/Tavr.dat)
set(TAVRO_UPGRADE_PACKAGE ${TAVRO_PROGRAM_HOME}/Upgrade.dat)
set(TAVRO_DEMO_DATA ${TAVRO_PROGRAM_HOME}/Data/yszt.dat)

add_executable(tavro_make_demo ${CMAKE_CURRENT_LIST_DIR}/../tools/make_demo.cpp)
target_link_libraries(tavro_make_demo PRIVATE tavro_database Qt6::Core)

add_custom_command(
  OUTPUT ${TAVRO_DEMO_BACKUP} ${TAVRO_UPGRADE_PACKAGE} ${TAVRO_DEMO_DATA}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVRO_PROGRAM_HOME}/Data
  COMMAND tavro_make_demo --backup ${TAVRO_DEMO_BACKUP} --package ${TAVRO_UPGRADE_PACKAGE} --demo ${TAVRO_DEMO_DATA}
  DEPENDS tavro_make_demo
  COMMENT "Writing the default account-set backup and the upgrade package"
  VERBATIM)
add_custom_target(tavro_program_data ALL DEPENDS ${TAVRO_DEMO_BACKUP} ${TAVRO_UPGRADE_PACKAGE} ${TAVRO_DEMO_DATA})
# Where the files are, for tests that check what the build produced.
set_target_properties(tavro_program_data PROPERTIES
  TAVRO_DEMO_BACKUP ${TAVRO_DEMO_BACKUP}
  TAVRO_UPGRADE_PACKAGE ${TAVRO_UPGRADE_PACKAGE}
  TAVRO_DEMO_DATA ${TAVRO_DEMO_DATA})
