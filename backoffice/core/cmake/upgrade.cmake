# Account-set upgrade from the upgrade package, the default demo account set and their registry rows.
target_sources(tavro_core PRIVATE src/upgrade.cpp)
tavro_add_gtest(tavro_core_upgrade_tests SOURCES tests/test_upgrade.cpp LIBS tavro_core)
# The tests also check the default backup and the upgrade package the build writes.
add_dependencies(tavro_core_upgrade_tests tavro_program_data)
target_compile_definitions(tavro_core_upgrade_tests PRIVATE
  "TAVRO_BUILT_DEMO_BACKUP=\"$<TARGET_PROPERTY:tavro_program_data,TAVRO_DEMO_BACKUP>\""
  "TAVRO_BUILT_UPGRADE_PACKAGE=\"$<TARGET_PROPERTY:tavro_program_data,TAVRO_UPGRADE_PACKAGE>\"")
