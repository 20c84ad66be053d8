# The web-shop order and delivery kinds, taken over from the shop by the order download (their
# windows' tests drive them).
tavro_add_feature(tavro_documents
  SOURCES include/tavro/documents/webshopkinds.h src/kinds/webshopkinds.cpp)
