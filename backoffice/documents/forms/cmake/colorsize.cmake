# Colour x size entry (the matrix), its displays, the unit picker and one-hand entry.
tavro_add_feature(tavro_documentforms
  SOURCES include/tavro/documentforms/csentry.h src/csentry.cpp src/csdisplay.cpp)
