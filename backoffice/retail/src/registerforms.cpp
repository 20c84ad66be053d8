/*
 * Fills the given registry with the retail forms by calling one registration function for each
 * group, all on the same registry. A group's class names can be looked up only after its call here
 * has run.
 */
#include "tavro/retail/registerforms.h"

#include "retailforms.h"

namespace tavro::retail {

void registerForms(core::FormRegistry &registry)
{
    RegisterShopForms(registry);
    RegisterCardForms(registry);
    RegisterDayCloseForms(registry);
    RegisterPromotionForms(registry);
    RegisterTillSaleForms(registry);
    RegisterCostForms(registry);
    RegisterCostAdjustmentForms(registry);
    RegisterVoucherForms(registry);
    RegisterClientForms(registry);
    RegisterOfficeMessageForms(registry);
    RegisterGoodsPriceForms(registry);
    RegisterCrmListForms(registry);
    RegisterClientManageForms(registry);
}

} // namespace tavro::retail
