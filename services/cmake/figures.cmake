# Money and quantity figures: the one range check of every input.
tavro_add_feature(tavro_services
  SOURCES include/tavro/services/figures.h src/figures/figures.cpp
  TESTS tests/test_figures.cpp)
