# Printing: templates rendered over a form's data, preview and direct print, the template manager
# with its three dialogs, and the report functions of the back office.
tavro_add_feature(tavro_core
  SOURCES
    include/tavro/core/printing.h
    include/tavro/core/reportdesign.h
    src/routines/printing.cpp
    src/bases/reportdesign.cpp
  TESTS tests/test_printing.cpp)
target_link_libraries(tavro_core PUBLIC tavro_report)
