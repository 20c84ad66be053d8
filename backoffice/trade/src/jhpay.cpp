/*
 * Fits the shared payment window to suppliers: supplierSide supplies the texts, field names and
 * tag that TfrmPayBill works with, and FormCreate applies the supplier payment kind.
 */
#include "jhpay.h"

#include "tavro/documents/purchasing.h"

namespace tavro::trade {

namespace {

// nonPickable is not set here; while it is empty, the pick button gives no message for pay types
// without lines.
PaySide supplierSide()
{
    PaySide s;
    s.caption = QStringLiteral("进货付款单");
    s.partnerEdit = "suidbSupplierName";
    s.partnerButton = "btSelectSupplier";
    s.partnerLabel = QStringLiteral("供应商");
    s.partnerNameField = QStringLiteral("SupplierName");
    s.partnerField = QStringLiteral("SupplierNo");
    s.partnerTag = 1;
    // The order matters: position plus one is the stored PayType, so 预付冲应付, the third, is type 3.
    s.payTypes = {QStringLiteral("应付款"), QStringLiteral("预付款"), QStringLiteral("预付冲应付"), QStringLiteral("应付转预付"), QStringLiteral("直接付款")};
    s.payTypeLabel = QStringLiteral("付款类型");
    s.amountLabel = QStringLiteral("付款金额");
    s.pickCaption = QStringLiteral("选 单");
    s.autoCaption = QStringLiteral("自动付款");
    s.amountMissing = QStringLiteral("请输入付款金额");
    s.partnerMissing = QStringLiteral("请选择供应商！");
    s.dialogClass = QStringLiteral("TfrmSelectPayDetail");
    s.notEditing = QStringLiteral("单据不是在编辑状态，不能选择单！");
    return s;
}

} // namespace

TfrmJHPay::TfrmJHPay(const core::FormCreateArgs &args) : TfrmPayBill(args, supplierSide()) {}

void TfrmJHPay::FormCreate()
{
    TfrmPayBill::FormCreate();
    UseKind(documents::supplierPaymentKind());
}

} // namespace tavro::trade

#include "moc_jhpay.cpp"
