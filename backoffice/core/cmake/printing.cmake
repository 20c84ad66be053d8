# Printing: templates rendered over a form's data, preview and direct print, the template manager
# with its three dialogs, and the report functions of the back office.
target_sources(tavro_core PRIVATE
  include/tavro/core/printing.h
  include/tavro/core/reportdesign.h
  src/printing.cpp
  src/reportdesign.cpp
)
target_link_libraries(tavro_core PUBLIC tavro_report)
tavro_add_gtest(tavro_core_printing_tests SOURCES tests/test_printing.cpp tests/baseinfofixture.h LIBS tavro_core)
