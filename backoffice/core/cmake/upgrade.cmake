# Account-set upgrade from the upgrade package, the default demo account set and their registry
# rows. The tests also check the default backup and the upgrade package the build writes.
tavro_beside_programs(_tavro_demo_backup $<TARGET_PROPERTY:tavro_program_data,TAVRO_DEMO_BACKUP>)
tavro_beside_programs(_tavro_package $<TARGET_PROPERTY:tavro_program_data,TAVRO_UPGRADE_PACKAGE>)
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/upgrade.h src/startup/upgrade.cpp
  TESTS tests/test_upgrade.cpp
  TEST_DEPENDS tavro_program_data
  TEST_DEFINITIONS
    "TAVRO_BUILT_DEMO_BACKUP=\"${_tavro_demo_backup}\""
    "TAVRO_BUILT_UPGRADE_PACKAGE=\"${_tavro_package}\"")
