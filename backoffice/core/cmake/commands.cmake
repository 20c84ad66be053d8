# Form registry, MDI host and the command registry of the main menu.
target_sources(tavro_core PRIVATE
  include/tavro/core/formregistry.h
  include/tavro/core/commandregistry.h
  src/formregistry.cpp
  src/mdihost.cpp
  src/commandtable.cpp
  src/commandregistry.cpp
)

tavro_add_gtest(tavro_core_commands_tests SOURCES tests/test_commands.cpp LIBS tavro_core)
