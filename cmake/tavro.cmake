# Build helpers shared by every library. Packages the tests need are found here, once.

find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Sql Network Test)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
# Sheets written by the exports are read back with freexl in tests (and, later, imports).
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)

set(TAVRO_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Test code is compiled without optimisation and with line tables only: it costs a third of the
# optimised build with full debug information, backtraces still name the lines, and the code
# under test keeps the product's flags.
function(tavro_test_compile_options target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O0 -g1>)
endfunction()

# tavro_beside_programs(<out> <path>)
# <path> (a generator expression may give it) relative to the folder the programs are written to,
# for a compile definition of a test or benchmark, which reads it with tavro::test::besideProgram()
# (programfolder.h): a definition that names the checkout's own folder would make every new
# checkout compile the sources that use it again rather than take them from the compiler cache.
function(tavro_beside_programs out path)
  set(${out} "$<PATH:RELATIVE_PATH,${path},${CMAKE_RUNTIME_OUTPUT_DIRECTORY}>" PARENT_SCOPE)
endfunction()

# tavro_add_gtest(<target> SOURCES <files...> LIBS <targets...>)
# A gtest executable. Each test suite makes one ctest entry per engine, "<suite>.sqlite" and
# "<suite>.postgresql" (cases whose full name contains "PostgreSQL", the engine parameter of
# database suites), labelled "sqlite" and "postgresql": its cases run in one process, which
# starts the program and its database once rather than once per case. `ctest -R <suite>` runs a
# suite; the program itself runs single cases (--gtest_filter). The entries are listed from the
# program after each link.
function(tavro_add_gtest target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} tavro_testsupport Qt6::Test GTest::gtest GTest::gmock)
  tavro_test_compile_options(${target})
  # Test sources are mostly the headers they parse (Qt, gtest, fixtures); a program's tests are not
  # rebuilt for a product change, so they go in batches twice as large as the product's.
  set_property(TARGET ${target} PROPERTY UNITY_BUILD_BATCH_SIZE 16)
  set(groups ${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${groups} -P ${TAVRO_CMAKE_DIR}/tavro-test-groups.cmake
    BYPRODUCTS ${groups}
    VERBATIM)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include} "if(EXISTS [==[${groups}]==])\n  include([==[${groups}]==])\nelse()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# tavro_add_feature(<library>
#   SOURCES <files...>             the feature's sources and headers, compiled into <library>
#   [TESTS <files...>]             its tests, compiled into the library's one test program
#   [TEST_LIBS <targets...>]       what the tests link beyond <library> and the test support
#   [TEST_INCLUDES <dirs...>]      extra include folders of the tests
#   [TEST_DEFINITIONS <defs...>]   compile definitions of the tests
#   [TEST_DEPENDS <targets...>])   targets the build must run before the tests (data files)
# Paths are relative to the calling folder. Every library gets one test program,
# <library>_tests, made once the library's folder is processed: one link per library keeps
# the build fast as the tests grow. Test files see the library's src/ folder, where its private
# headers (concrete forms) live.
function(tavro_add_feature library)
  cmake_parse_arguments(F "" "" "SOURCES;TESTS;TEST_LIBS;TEST_INCLUDES;TEST_DEFINITIONS;TEST_DEPENDS" ${ARGN})
  if(F_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tavro_add_feature(${library}): unknown arguments ${F_UNPARSED_ARGUMENTS}")
  endif()
  _tavro_absolute(sources ${F_SOURCES})
  if(sources)
    target_sources(${library} PRIVATE ${sources})
  endif()
  _tavro_absolute(tests ${F_TESTS})
  _tavro_absolute(includes ${F_TEST_INCLUDES})
  if(NOT tests AND NOT F_TEST_LIBS AND NOT includes AND NOT F_TEST_DEFINITIONS AND NOT F_TEST_DEPENDS)
    return()
  endif()

  get_property(pending GLOBAL PROPERTY TAVRO_TESTS_${library} SET)
  if(NOT pending)
    get_target_property(home ${library} SOURCE_DIR)
    # A deferred call reads its arguments when it runs, so the name is written into it now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${home}]] CALL _tavro_make_library_tests ${library})")
    set_property(GLOBAL PROPERTY TAVRO_TESTS_${library} "")
  endif()
  set_property(GLOBAL APPEND PROPERTY TAVRO_TESTS_${library} ${tests})
  set_property(GLOBAL APPEND PROPERTY TAVRO_TEST_LIBS_${library} ${F_TEST_LIBS})
  set_property(GLOBAL APPEND PROPERTY TAVRO_TEST_INCLUDES_${library} ${includes})
  set_property(GLOBAL APPEND PROPERTY TAVRO_TEST_DEFINITIONS_${library} ${F_TEST_DEFINITIONS})
  set_property(GLOBAL APPEND PROPERTY TAVRO_TEST_DEPENDS_${library} ${F_TEST_DEPENDS})
endfunction()

# Paths relative to the calling folder, made absolute (the test program is made elsewhere).
function(_tavro_absolute out)
  set(paths)
  foreach(path IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    list(APPEND paths ${path})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

function(_tavro_make_library_tests library)
  get_property(tests GLOBAL PROPERTY TAVRO_TESTS_${library})
  get_property(libs GLOBAL PROPERTY TAVRO_TEST_LIBS_${library})
  get_property(includes GLOBAL PROPERTY TAVRO_TEST_INCLUDES_${library})
  get_property(definitions GLOBAL PROPERTY TAVRO_TEST_DEFINITIONS_${library})
  get_property(depends GLOBAL PROPERTY TAVRO_TEST_DEPENDS_${library})
  if(NOT tests)
    return()
  endif()
  list(REMOVE_DUPLICATES libs)
  list(REMOVE_DUPLICATES includes)
  get_target_property(home ${library} SOURCE_DIR)
  set(target ${library}_tests)
  tavro_add_gtest(${target} SOURCES ${tests} LIBS ${library} ${libs})
  target_include_directories(${target} PRIVATE ${home}/src ${home}/tests ${includes})
  if(definitions)
    target_compile_definitions(${target} PRIVATE ${definitions})
  endif()
  if(depends)
    add_dependencies(${target} ${depends})
  endif()
endfunction()

# tavro_keep_widget_free(<library>)
# Keeps a library that the till and tools link free of Qt Widgets and of the back office's core:
# - at the end of the configure step, everything the library links, directly or through other
#   libraries, is checked against Qt Widgets, the widget libraries and tavro_core; a hit stops the
#   configure with the path that leads to it;
# - <library>_linkcheck, built by the normal build, links every object of the library and nothing
#   but what the library itself names, so a source that calls into core or widgets without
#   saying so in CMake fails to link.
set(TAVRO_WIDGET_FREE_FORBIDDEN Qt6::Widgets Qt::Widgets Qt6::PrintSupport tavro_widgets tavro_report tavro_core)

function(tavro_keep_widget_free library)
  set(main ${CMAKE_BINARY_DIR}/linkcheck/${library}.cpp)
  if(NOT EXISTS ${main})
    file(WRITE ${main} "// Links every object of ${library} without widgets or core.\nint main() { return 0; }\n")
  endif()
  add_executable(${library}_linkcheck ${main})
  target_link_libraries(${library}_linkcheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  set_target_properties(${library}_linkcheck PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/linkcheck)
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _tavro_check_widget_free ${library})")
endfunction()

# What target links, directly and through other targets of the build, as "a -> b -> c" paths.
function(_tavro_check_widget_free library)
  set(queue ${library})
  set(seen ${library})
  set(via_${library} ${library})
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(current_target ${aliased})
    else()
      set(current_target ${current})
    endif()
    set(deps)
    get_target_property(type ${current_target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current_target} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(iface ${current_target} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND deps ${iface})
    endif()
    foreach(dep IN LISTS deps)
      # $<LINK_ONLY:x> is how a static library passes on its private links.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(dep MATCHES "^\\$<" OR dep IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${dep})
      set(via_${dep} "${via_${current}} -> ${dep}")
      if(dep IN_LIST TAVRO_WIDGET_FREE_FORBIDDEN)
        message(FATAL_ERROR "${library} must stay free of widgets and of the back office's core, but links ${via_${dep}}")
      endif()
      list(APPEND queue ${dep})
    endforeach()
  endwhile()
endfunction()

# tavro_cache_moc(<folder>)
# Every target of <folder> and the folders below it that runs moc runs it through moc-cache.py.
function(tavro_cache_moc folder)
  if(NOT DEFINED _tavro_moc_wrapper)
    foreach(property IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO IMPORTED_LOCATION_NOCONFIG)
      get_target_property(moc Qt6::moc ${property})
      if(moc)
        break()
      endif()
    endforeach()
    if(NOT moc)
      return()
    endif()
    set(_tavro_moc_wrapper ${CMAKE_BINARY_DIR}/moc-cache)
    file(CONFIGURE OUTPUT ${_tavro_moc_wrapper}.sh CONTENT
      "#!/bin/sh\nexec '${TAVRO_PYTHON3}' -S '${TAVRO_CMAKE_DIR}/moc-cache.py' '${moc}' '${CMAKE_SOURCE_DIR}' '${CMAKE_BINARY_DIR}' \"$@\"\n")
    file(COPY_FILE ${_tavro_moc_wrapper}.sh ${_tavro_moc_wrapper} ONLY_IF_DIFFERENT)
    file(CHMOD ${_tavro_moc_wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    add_test(NAME MocCache.AnyBuildFolder
      COMMAND ${TAVRO_PYTHON3} ${TAVRO_CMAKE_DIR}/tests/moc_cache_test.py ${moc})
  endif()
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE ${_tavro_moc_wrapper})
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS folders)
    tavro_cache_moc(${sub})
  endforeach()
endfunction()
