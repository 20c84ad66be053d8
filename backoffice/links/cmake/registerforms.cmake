# The library's one registration.
tavro_add_feature(tavro_links
  SOURCES
    include/tavro/links/registerforms.h
    src/registerforms.cpp
    src/common/linkforms.h)
