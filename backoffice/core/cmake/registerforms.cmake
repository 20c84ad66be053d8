# The core library's one registration of its forms.
tavro_add_feature(tavro_core
  SOURCES include/tavro/core/registerforms.h src/forms/registerforms.cpp)
