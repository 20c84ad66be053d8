# Writes the ctest entries of one test program: one entry per test suite and engine, each running
# its cases in one process (see tavro_add_gtest). Run after each link of the program:
#   cmake -D EXE=<program> -D OUT=<file> -D TARGET=<name> -P tavro-test-groups.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}): ${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(groups)
set(suite)
foreach(line IN LISTS lines)
  # Parameter values are printed after a '#'.
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" name)
  if(name STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^ ")
    set(suite "${name}")
    continue()
  endif()
  set(full "${suite}${name}")
  # Cases whose full name names PostgreSQL (the engine parameter) make the suite's postgresql entry.
  if(full MATCHES "PostgreSQL")
    set(label postgresql)
  else()
    set(label sqlite)
  endif()
  string(REGEX REPLACE "\\.$" "" group "${suite}")
  set(group "${group}.${label}")
  if(NOT group IN_LIST groups)
    list(APPEND groups "${group}")
    set(label_${group} ${label})
    set(cases_${group})
  endif()
  list(APPEND cases_${group} "${full}")
endforeach()

set(text "# Made by tavro-test-groups.cmake from ${EXE}\n")
foreach(group IN LISTS groups)
  list(JOIN cases_${group} ":" filter)
  string(APPEND text
    "add_test([==[${group}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${group}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS ${label_${group}}"
    " SKIP_RETURN_CODE 77)\n")
endforeach()
file(WRITE "${OUT}.new" "${text}")
file(RENAME "${OUT}.new" "${OUT}")
