/*
 * Hands one registry to the register functions of the core library's forms in turn, so that a
 * single call makes them known by name.
 */
#include "tavro/core/registerforms.h"

#include "forms/notices.h"
#include "forms/organ.h"
#include "forms/setcolumns.h"
#include "tavro/core/createaccount.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/guidform.h"

namespace tavro::core {

void registerForms(FormRegistry &registry)
{
    RegisterAccountOptionsForm(registry);
    RegisterOrganForm(registry);
    RegisterSetColumnsForm(registry);
    registerCoreListForms(registry);
    registerHomeForms(registry);
}

} // namespace tavro::core
