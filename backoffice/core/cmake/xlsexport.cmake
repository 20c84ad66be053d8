# Spreadsheet export: the compact BIFF worksheet writer and the grid export.
target_sources(tavro_core PRIVATE src/xlsexport.cpp)

tavro_add_gtest(tavro_core_xlsexport_tests SOURCES tests/test_xlsexport.cpp LIBS tavro_core)
# The tests read the written sheets back with freexl; the library itself never reads sheets.
pkg_check_modules(TAVRO_XLSEXPORT_FREEXL REQUIRED IMPORTED_TARGET freexl)
target_link_libraries(tavro_core_xlsexport_tests PRIVATE PkgConfig::TAVRO_XLSEXPORT_FREEXL)
target_compile_definitions(tavro_core_xlsexport_tests PRIVATE
  TAVRO_XLSEXPORT_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
