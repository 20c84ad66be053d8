# The price policy of documents and the filling of goods lines: list prices by the account set's
# policy, the client's level discount, units and their reference prices.
tavro_add_feature(tavro_services
  SOURCES
    include/tavro/services/pricepolicy.h
    include/tavro/services/goodsline.h
    include/tavro/services/lineunitsql.h
    src/prices/pricepolicy.cpp
    src/prices/goodsline.cpp
    src/prices/lineunitsql.cpp
  TESTS tests/test_pricepolicy.cpp tests/test_lineunitsql.cpp)
