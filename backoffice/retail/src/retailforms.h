#pragma once

#include "tavro/core/formregistry.h"

namespace tavro::retail {

void RegisterShopForms(core::FormRegistry &registry);
void RegisterCardForms(core::FormRegistry &registry);
void RegisterDayCloseForms(core::FormRegistry &registry);
void RegisterPromotionForms(core::FormRegistry &registry);
void RegisterTillSaleForms(core::FormRegistry &registry);
void RegisterCostForms(core::FormRegistry &registry);
void RegisterCostAdjustmentForms(core::FormRegistry &registry);
void RegisterVoucherForms(core::FormRegistry &registry);
void RegisterClientForms(core::FormRegistry &registry);

} // namespace tavro::retail
