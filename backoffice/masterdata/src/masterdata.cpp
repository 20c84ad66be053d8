#include "tavro/masterdata/registerforms.h"

#include "tavro/core/formregistry.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/masterdata/pinyin.h"

namespace tavro::masterdata {

void registerForms(core::FormRegistry &registry)
{
    RegisterPickerForms(registry);
    registerPinyinForms(registry);
}

} // namespace tavro::masterdata
