# The unit columns of lines taken over, generated at approval and copied in red, in the windows.
tavro_add_feature(tavro_trade
  TESTS tests/test_takenoverunits.cpp)
