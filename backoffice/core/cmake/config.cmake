# ini files, the password scrambler, central parameters and hosted-server names, organisation
# settings and colour settings.
find_package(Qt6 REQUIRED COMPONENTS Network)
target_sources(tavro_core PRIVATE src/inifile.cpp src/config.cpp src/hosted.cpp)
target_link_libraries(tavro_core PRIVATE Qt6::Network)
tavro_add_gtest(tavro_core_config_tests SOURCES tests/test_config.cpp LIBS tavro_core Qt6::Network)
