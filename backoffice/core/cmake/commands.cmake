# Form registry, MDI host and the command registry of the main menu.
tavro_add_feature(tavro_core
  SOURCES
    include/tavro/core/formregistry.h
    include/tavro/core/commandregistry.h
    src/shell/formregistry.cpp
    src/shell/mdihost.cpp
    src/shell/commandtable.cpp
    src/shell/commandregistry.cpp
  TESTS tests/test_commands.cpp)
