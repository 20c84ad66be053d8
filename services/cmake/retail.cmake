# What the back office sets up for the tills and the tills execute: change numbers, card balances
# and top-ups, points discount bands, the promotion pseudo goods and the goods' promotion fields.
tavro_add_feature(tavro_services
  SOURCES
    include/tavro/services/retail.h
    src/retail/retail.cpp
  TESTS tests/test_retail.cpp)
