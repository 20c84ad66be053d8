# "结款": the settlement with money that the warehouse documents of both sides share.
tavro_add_feature(tavro_documents
  SOURCES src/kinds/settlement.h src/kinds/settlement.cpp)
