/*
 * Fills one form registry by calling the registerForms function of each library in turn. A new
 * library needs both its header and its call here, or this function registers none of its forms.
 */
#include "registerall.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/registerforms.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/reports/registerforms.h"
#include "tavro/trade/registerforms.h"
#include "tavro/warehouse/registerforms.h"
#include "tavro/production/registerforms.h"
#include "tavro/retail/registerforms.h"
#include "tavro/admin/registerforms.h"
#include "tavro/links/registerforms.h"

namespace tavro::app {

// main() calls this once at start-up, and PlainOperatorTest guards its own call with a static
// flag.
void registerAllForms(core::FormRegistry &registry)
{
    core::registerForms(registry);
    masterdata::registerForms(registry);
    trade::registerForms(registry);
    warehouse::registerForms(registry);
    reports::registerForms(registry);
    production::registerForms(registry);
    retail::registerForms(registry);
    admin::registerForms(registry);
    links::registerForms(registry);
}

} // namespace tavro::app
