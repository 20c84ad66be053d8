# The cost recomputation ("重算成本") and the re-costing of every sales line.
tavro_add_feature(tavro_retail
  SOURCES include/tavro/retail/costing.h src/costs/costs.h src/costs/costs.cpp
  TESTS tests/test_costs.cpp
  TEST_LIBS tavro_backoffice_testsupport)
