# Central parameters and hosted-server names, organisation settings and colour settings of the
# settings file.
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/config.h src/session/config.cpp src/session/hosted.cpp
  TESTS tests/test_config.cpp
  TEST_LIBS Qt6::Network)
target_link_libraries(tavro_core PRIVATE Qt6::Network)
