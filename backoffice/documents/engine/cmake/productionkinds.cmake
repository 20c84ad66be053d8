# The production documents' kinds: master production plan, processing order, material take and
# return, production stock-in.
tavro_add_feature(tavro_documents
  SOURCES include/tavro/documents/productionkinds.h src/kinds/batchinsert.h src/kinds/production.cpp src/kinds/planning.cpp
  TESTS tests/test_production.cpp)
