/*
 * Gathers the registration of picker forms, pinyin forms and base lists into one call on the given
 * registry.
 */
#include "tavro/masterdata/registerforms.h"

#include "common/areas.h"

#include "tavro/core/formregistry.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/masterdata/pinyin.h"

namespace tavro::masterdata {

void registerForms(core::FormRegistry &registry)
{
    RegisterPickerForms(registry);
    registerPinyinForms(registry);
    registerBaseLists(registry);
}

} // namespace tavro::masterdata
