#pragma once

#include "tavro/core/formregistry.h"

namespace tavro {
class Dataset;
}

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
void RegisterOfficeMessageForms(core::FormRegistry &registry);
void RegisterGoodsPriceForms(core::FormRegistry &registry);
void RegisterCrmListForms(core::FormRegistry &registry);

// Moves the current row (or every row) of one list of operators to the other: appended there with
// its UserNo, UserCode, UserName and, when both have it, DepartmentName; removed here. Nothing
// when from is empty.
void MoveListRows(Dataset &from, Dataset &to, bool all);

} // namespace tavro::retail
