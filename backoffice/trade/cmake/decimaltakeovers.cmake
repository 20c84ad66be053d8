# Orders and returns carried out in decimal parts in the receipt and delivery windows.
tavro_add_feature(tavro_trade
  TESTS tests/test_decimaltakeovers.cpp)
