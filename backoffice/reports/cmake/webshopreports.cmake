# The web-shop order and delivery reports: standard report rows.
tavro_add_feature(tavro_reports
  SOURCES
    src/standard/webshopreports.cpp)
