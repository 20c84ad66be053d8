# The finance document windows (other expense, other income, bank deposit and withdrawal), one
# class over their kinds, and their finders, opened through the menu by a plain operator.
tavro_add_feature(tavro_trade
  SOURCES src/cwbill.h src/cwbill.cpp
  TESTS tests/test_cwbill.cpp
  TEST_LIBS tavro_database tavro_backoffice_testsupport)
