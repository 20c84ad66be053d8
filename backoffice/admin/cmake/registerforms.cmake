# The library's one registration.
tavro_add_feature(tavro_admin
  SOURCES
    include/tavro/admin/registerforms.h
    src/registerforms.cpp
    src/common/adminforms.h)
