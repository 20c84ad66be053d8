# Card levels, points discount bands and top-ups of stored-value cards, with their editors.
tavro_add_feature(tavro_retail
  SOURCES src/cards/cards.cpp
  TESTS tests/test_cards.cpp
  TEST_LIBS tavro_backoffice_testsupport)
