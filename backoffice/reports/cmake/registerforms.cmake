# The library's one registration, and the colour × size view of report rows.
tavro_add_feature(tavro_reports
  SOURCES
    include/tavro/reports/registerforms.h
    src/registerforms.cpp)
