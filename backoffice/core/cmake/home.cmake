# The home page: navigation bar, tile pages and banner; the tile control, the tile layout and the
# hover-picture control; the dashboard with its turnover chart. The pictures they show are drawn
# by tavro_make_images into the program home's Image folder at build time.
find_package(Qt6 REQUIRED COMPONENTS Charts)
if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(TAVRO_IMAGE_HOME ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  set(TAVRO_IMAGE_HOME ${CMAKE_BINARY_DIR}/bin)
endif()
tavro_beside_programs(_tavro_image_home ${TAVRO_IMAGE_HOME})
tavro_add_feature(tavro_core
  SOURCES
    include/tavro/core/tiles.h
    include/tavro/core/navframes.h
    include/tavro/core/guidform.h
    include/tavro/core/maindock.h
    src/shell/tiles.cpp
    src/shell/navframes.cpp
    src/shell/guidform.cpp
    src/shell/maindock.cpp
  TESTS tests/test_home.cpp
  TEST_DEFINITIONS TAVRO_IMAGE_HOME="${_tavro_image_home}"
  TEST_DEPENDS tavro_program_images)
target_link_libraries(tavro_core PUBLIC Qt6::Charts)

add_executable(tavro_make_images ${CMAKE_CURRENT_LIST_DIR}/../tools/make_images.cpp)
target_link_libraries(tavro_make_images PRIVATE tavro_core Qt6::Gui)
set(TAVRO_IMAGE_STAMP ${CMAKE_CURRENT_BINARY_DIR}/program_images.stamp)
add_custom_command(
  OUTPUT ${TAVRO_IMAGE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:tavro_make_images> ${TAVRO_IMAGE_HOME}
  COMMAND ${CMAKE_COMMAND} -E touch ${TAVRO_IMAGE_STAMP}
  DEPENDS tavro_make_images
  COMMENT "Drawing the tile, navigation and banner pictures"
  VERBATIM)
add_custom_target(tavro_program_images ALL DEPENDS ${TAVRO_IMAGE_STAMP})
