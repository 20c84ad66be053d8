# The base of the document pickers.
tavro_add_feature(tavro_documentforms
  SOURCES include/tavro/documentforms/rootselectorder.h src/rootselectorder.cpp)
