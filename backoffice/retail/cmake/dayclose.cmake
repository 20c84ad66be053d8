# The retail day close and the retail data check.
tavro_add_feature(tavro_retail
  SOURCES src/dayclose/dayclose.cpp)
