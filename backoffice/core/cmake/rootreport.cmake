# The report form base (condition panel, queries, date ranges, footer, export, print), its charts
# and drill-down, and the chart report base.
find_package(Qt6 REQUIRED COMPONENTS Charts)
tavro_add_feature(tavro_core
  SOURCES
    include/tavro/core/rootreport.h
    src/bases/rootreport.cpp
    src/bases/rootreport_views.cpp)
target_link_libraries(tavro_core PUBLIC Qt6::Charts)
