// The cost-price adjustment window and its finder.

#include "costadjust.h"

#include "../retailforms.h"

#include "tavro/core/dmfm.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/messages.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace tavro::retail {

using namespace tavro::core;

// The base form is built first, because the memo field and its label are placed into the header
// that the base provides.
TfrmCKAdjPrice::TfrmCKAdjPrice(const FormCreateArgs &args) : TfrmRootOrderBill(args)
{
    setWindowTitle(QStringLiteral("成本调价单"));
    QLineEdit *memo = HeaderEdit("suidbMemo", QStringLiteral("Memo"));
    PlaceHeaderControl(QStringLiteral("备  注"), memo, 1, 0, 2);
}

// The kind is set after the base has run its own setup, so the cost adjustment kind is what the
// form holds when this returns.
void TfrmCKAdjPrice::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    UseKind(documents::costAdjustmentKind());
}

// The new cost field needs a handler of its own, because LineAmountChange has to react to it as
// well as to Price. It is attached on opening, and skipped when the opened lines have no CkNPrice
// field.
void TfrmCKAdjPrice::dtsDetailAfterOpen()
{
    TfrmRootOrderBill::dtsDetailAfterOpen();
    if (dtsDetail.hasField(QStringLiteral("CkNPrice")))
        dtsDetail.setFieldHandler(QStringLiteral("CkNPrice"), [this](Dataset &, const QString &f) { LineAmountChange(f); });
}

// Keeps CkNPrice = CKOPrice + Price and Amount = Price * Quantity, whichever of the two prices was
// edited. With an old cost of 10 and a quantity of 5, typing Price 2 gives CkNPrice 12 and Amount
// 10; typing CkNPrice 9 gives Price -1 and Amount -5. A change in another field returns before
// anything is written.
void TfrmCKAdjPrice::LineAmountChange(const QString &field)
{
    const bool price = field.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0;
    const bool cost = field.compare(QLatin1String("CkNPrice"), Qt::CaseInsensitive) == 0;
    if (!price && !cost)
        return;
    const QStringList written{QStringLiteral("Amount"), QStringLiteral("Quantity"), QStringLiteral("Price"), QStringLiteral("CkNPrice")};
    // The writes below hit fields whose handlers lead back into this method, so the handlers come
    // off first; otherwise setting CkNPrice would start a second calculation in the middle of this
    // one.
    DetachLineHandlers(written);
    // Values can be written only to a line in edit or insert state, so a line that is merely being
    // browsed is switched to edit.
    if (dtsDetail.state() == Dataset::State::Browse)
        dtsDetail.edit();
    const double old = dtsDetail.toDouble(QStringLiteral("CKOPrice"));
    // On this document Price holds the change per unit, which may be negative, and not a selling
    // price.
    double change = dtsDetail.toDouble(QStringLiteral("Price"));
    if (price)
        dtsDetail.setValue(QStringLiteral("CkNPrice"), old + change);
    else
        dtsDetail.setValue(QStringLiteral("Price"), change = dtsDetail.toDouble(QStringLiteral("CkNPrice")) - old);
    // The local change is used because it is right in both branches: it was read from Price, or
    // has just been derived from the new cost.
    dtsDetail.setValue(QStringLiteral("Amount"), change * dtsDetail.toDouble(QStringLiteral("Quantity")));
    AttachAmountHandlers();
    // CkNPrice was in the detached list too, so its handler is set again here; without it the next
    // new cost typed would leave Price and Amount as they were.
    dtsDetail.setFieldHandler(QStringLiteral("CkNPrice"), [this](Dataset &, const QString &f) { LineAmountChange(f); });
}

// Fills a fresh line with the goods' present cost as both old and new cost, so the line starts as
// an adjustment of nothing. A line without goods is left as the base made it.
void TfrmCKAdjPrice::AfterGoodsLineAdded()
{
    TfrmRootOrderBill::AfterGoodsLineAdded();
    const QString goodsNo = dtsDetail.text(QStringLiteral("GoodsNo"));
    if (goodsNo.isEmpty())
        return;
    Connection &c = DMFM().PADOConnetion1;
    const double cost = c.scalar(QStringLiteral("SELECT COALESCE(CostPrice,0) FROM JBGoods WHERE GoodsNo=?"), Params{goodsNo}).toDouble();
    // SUM over no rows is NULL, so COALESCE turns goods without a stock row into quantity 0.
    const double stock = c.scalar(QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE GoodsNo=?"), Params{goodsNo}).toDouble();
    // The five values below already agree with each other, so the handlers are taken off while
    // they are written and put back afterwards.
    DetachLineHandlers({QStringLiteral("Amount"), QStringLiteral("Quantity"), QStringLiteral("Price"), QStringLiteral("CkNPrice")});
    if (dtsDetail.state() == Dataset::State::Browse)
        dtsDetail.edit();
    dtsDetail.setValue(QStringLiteral("CKOPrice"), cost);
    dtsDetail.setValue(QStringLiteral("CkNPrice"), cost);
    dtsDetail.setValue(QStringLiteral("Price"), 0);
    dtsDetail.setValue(QStringLiteral("Quantity"), stock);
    dtsDetail.setValue(QStringLiteral("Amount"), 0);
    AttachAmountHandlers();
    dtsDetail.setFieldHandler(QStringLiteral("CkNPrice"), [this](Dataset &, const QString &f) { LineAmountChange(f); });
}

// Puts a confirmation in front of the base approval. Declining returns with errorText empty and
// the base not called, so nothing is approved and no error is reported.
void TfrmCKAdjPrice::ApproveOrder(Dataset &header, Dataset &lines, QString &errorText)
{
    errorText.clear();
    // The question is put only for a numbered document not yet approved. Otherwise the base is
    // called straight away, and the user is not asked to confirm something that cannot go ahead.
    const bool askable = !HeaderText(QStringLiteral("OrderNo")).isEmpty() && HeaderText(QStringLiteral("CheckFlag")) != QLatin1String("1");
    if (askable && !AskBeforeLosing(QStringLiteral("调整成本后将所有的[单据成本]更新为最新成本，！是否需要调整？"), QStringLiteral("提示"), QMessageBox::Information))
        return;
    TfrmRootOrderBill::ApproveOrder(header, lines, errorText);
}

void TfrmCKAdjPrice::bQueryExecute()
{
    // The condition is true for every row, so it narrows nothing in the picker.
    const QString number = PickDocument(documents::costAdjustmentKind().pickerClass, QStringLiteral(" 1=1 "));
    // An empty number means nothing was picked, and the document on screen stays open.
    if (number.isEmpty())
        return;
    strMTableIDValue = number;
    OpenDocument(number);
}

TfrmSelectCKAdjPrice::TfrmSelectCKAdjPrice(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectCKAdjPrice"));
    setWindowTitle(QStringLiteral("选择成本调价单"));
}

// The two queries come from the same kind that the adjustment window uses, and are set after the
// base setup so that they replace whatever it put there.
void TfrmSelectCKAdjPrice::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    strMDataSQL = documents::costAdjustmentKind().pickerSql;
    strDDataSQL = documents::costAdjustmentKind().pickerDetailSql;
}

void RegisterCostAdjustmentForms(core::FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmCKAdjPrice"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmCKAdjPrice(args); });
    // The finder takes just a parent widget, so only the owner is passed on from the arguments.
    registry.registerForm(QStringLiteral("TfrmSelectCKAdjPrice"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectCKAdjPrice(args.owner); });
}

} // namespace tavro::retail

#include "moc_costadjust.cpp"
