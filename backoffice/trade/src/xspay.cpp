/*
 * Describes the client's side of a payment as a PaySide and adds the rules for settling from the
 * client's advance. TfrmPayBill does the shared work and calls in at two points: PayTypeChosen
 * before a chosen type takes effect, and ConfirmSave once the document has passed its checks. Both
 * read the advance afresh, as credit value 3 of the client.
 */
#include "xspay.h"

#include "tavro/documents/document.h"
#include "tavro/documents/postings.h"
#include "tavro/widgets/messages.h"

namespace tavro::trade {

namespace {

constexpr int kFromAdvance = 3;   // "预收冲应收"

PaySide clientSide()
{
    PaySide s;
    s.caption = QStringLiteral("销售收款单");
    s.partnerEdit = "suidbClient";
    s.partnerButton = "btClient";
    s.partnerLabel = QStringLiteral("客户");
    s.partnerNameField = QStringLiteral("ClientName");
    s.partnerField = QStringLiteral("ClientNo");
    s.partnerTag = 2;
    // The order carries meaning: types count from 1, so the third entry must stay the one
    // kFromAdvance stands for.
    s.payTypes = {QStringLiteral("应收款"), QStringLiteral("预收款"), QStringLiteral("预收冲应收"), QStringLiteral("应收转预收"), QStringLiteral("直接收款")};
    s.payTypeLabel = QStringLiteral("收款类型");
    s.amountLabel = QStringLiteral("收款金额");
    s.pickCaption = QStringLiteral("选  单");
    s.autoCaption = QStringLiteral("自动收款");
    s.amountMissing = QStringLiteral("请输入收款金额");
    s.partnerMissing = QStringLiteral("请选择客户！");
    s.dialogClass = QStringLiteral("TfrmSelectReciveDetail");
    s.nonPickable = QStringLiteral("非应收款不能选单！");
    return s;
}

} // namespace

TfrmXSPay::TfrmXSPay(const core::FormCreateArgs &args) : TfrmPayBill(args, clientSide()) {}

void TfrmXSPay::FormCreate()
{
    TfrmPayBill::FormCreate();
    UseKind(documents::customerReceiptKind());
}

bool TfrmXSPay::PayTypeChosen(int type)
{
    if (type != kFromAdvance)
        return true;
    const QString client = HeaderText(QStringLiteral("ClientNo"));
    if (client.isEmpty()) {
        ShowHintBox(QStringLiteral("请选择客户！"));
        return false;
    }
    // Starts from the whole advance; the amount can still change before saving, so ConfirmSave
    // compares again.
    dtsMain.setValue(QStringLiteral("Amount"), documents::GetClientCreditValue(DocumentSession(), client, 3));
    return true;
}

bool TfrmXSPay::ConfirmSave(QString &errorText)
{
    // Settling receivables from the advance beyond what the client has paid in advance asks first.
    if (PayType() != kFromAdvance)
        return true;
    const double advance = documents::GetClientCreditValue(DocumentSession(), HeaderText(QStringLiteral("ClientNo")), 3);
    // With an advance of 500, an amount of 500 passes without a question and 600 asks. A yes lets
    // it save all the same; a no returns false with errorText set.
    if (dtsMain.toDouble(QStringLiteral("Amount")) <= advance
        || AskYesNo(QStringLiteral("您输的收款金额大于客户的预收金额，是否需要保存？"), QStringLiteral("提示")))
        return true;
    errorText = QStringLiteral("收收款金额大于客户的预收金额！ ");
    return false;
}

} // namespace tavro::trade

#include "moc_xspay.cpp"
