#pragma once

#include "tavro/core/formregistry.h"

#include <QVariant>
#include <functional>

namespace tavro {
class Connection;
class Dataset;
namespace core {
class TfrmRoot;
}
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
void RegisterClientManageForms(core::FormRegistry &registry);

// Moves the current row (or every row) of one list of operators to the other: appended there with
// its UserNo, UserCode, UserName and, when both have it, DepartmentName; removed here. Nothing
// when from is empty.
void MoveListRows(Dataset &from, Dataset &to, bool all);

// Deletes one row of a short list or a customer record after the question "确实要删除该资料吗？":
// before (may be empty) runs first in the same transaction, the delete is logged as logText; a
// failure leaves everything and shows "该记录可能已经发生业务关系！，不能删除". True when deleted.
bool DeleteRecordRow(core::TfrmRoot &form, const QString &logText, const QString &table, const QString &keyField, const QVariant &key,
                     const std::function<void(Connection &)> &before);

} // namespace tavro::retail
