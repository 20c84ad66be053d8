/*
 * Drives the sales return window as a user would and compares what it shows with what the database
 * holds. An approved sales order is the source; takeOver picks it in a new return, and the tests
 * then read the window's header and line datasets and query stock, receivable and order rows.
 * State carries on within a test: each approval, un-approval or reversal starts from the figures
 * the step before left, so the order of the steps matters. One test follows a delivered order
 * through to its reversal, the other an order that was not delivered.
 */
#include "documentwindowfixture.h"

#include "tavro/documentforms/rootselectorder.h"
#include "tavro/trade/registerforms.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

using coretest::pumpEvents;

class SaleReturnWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }
    // An approved sales order of KH01 from CK01, SP002 x 10 at 8, delivered whole when cleared
    // ("清货") at its approval.
    QString approvedOrder(int mode) { return approvedSalesDocument(documents::salesOrderKind(), 10, {{"SettleTypeFlag", mode}}); }
    // A new return of KH01 into CK01 taken over from the order through the order picker.
    void takeOver(TfrmRootOrderBill *w, const QString &order, bool added = false)
    {
        // With added set, the document already open in the window is kept, so a second order can
        // be taken over on top of the first. Otherwise a new document is begun and its client and
        // store are set before the picker opens.
        if (!added) {
            w->bAdd->trigger();
            w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
            w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
        }
        EXPECT_EQ(pickSource(*w, QStringLiteral("选择销售订单"), order), order);
    }
    double value(const QString &sql, const QString &no = {})
    {
        return db().scalar(sql, no.isEmpty() ? Params{} : Params{no}).toDouble();
    }
};

} // namespace

// Through its menu command a plain operator takes a delivered order over into a return, clears it
// ("清货"): a return-in brings the goods back, the receivable and the order's returned quantity
// follow; un-approval and red reversal undo it.
TEST_P(SaleReturnWindow, AReturnIsTakenOverClearedApprovedAndUndone)
{
    const QString order = approvedOrder(1);
    // SUM over no rows is NULL, so COALESCE gives 0 for goods without stock rows. The three
    // lambdas query afresh on every call, which lets the same check be repeated after each step.
    const auto g2 = [&] { return value(QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")); };
    const auto need = [&] { return value(QStringLiteral("SELECT NeedRecive FROM JBClient WHERE ClientNo='KH1'")); };
    const auto returned = [&] { return value(QStringLiteral("SELECT ReturnQty FROM XSOrderDetail WHERE OrderNo=?"), order); };
    // The starting point for the figures below: 10 pieces delivered from an empty stock give -10,
    // and 10 at 8 make a receivable of 80.
    ASSERT_EQ(g2(), -10);
    ASSERT_EQ(need(), 80);

    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NXSReOrder"), documents::salesReturnKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("销售退回单"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XTReport WHERE ModuleNo='frmSaleReturnOrder'")).toInt(), 1);
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lblNeedRecive")), nullptr);
    // isVisibleTo asks whether the box would show if the window did, so the check does not depend
    // on the window being on screen.
    for (const char *box : {"chkSelectStore", "chkSelectPay", "chkSelectPayNStore"})
        EXPECT_TRUE(w->findChild<QCheckBox *>(QLatin1String(box))->isVisibleTo(w)) << box;
    takeOver(w, order);
    EXPECT_EQ(w->HeaderText(QStringLiteral("ReturnOrderNo")), order);
    EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("suidbSaleOrder"))->text(), order);
    EXPECT_EQ(w->HeaderText(QStringLiteral("Memo")), QStringLiteral("由销售订单《") + order + QStringLiteral("》生成"));
    w->dtsDetail.moveTo(0);
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("GoodsCode")), QStringLiteral("SP002"));
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 10);
    // CKAmount follows another price than the sale: 30 for 10 pieces is 3 each, where the sales
    // price of 8 would give 80.
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("CKAmount")), 30);
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("RelateOrderNo")), order);
    // 4 of the 10 come back
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 4);
    w->dtsDetail.post();
    w->findChild<QCheckBox *>(QStringLiteral("chkSelectStore"))->click();
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 1);
    w->bSave->trigger();
    // A disabled save button is the sign that the save went through. If it did not, the messages
    // the window gave are printed, and the test stops because the rest needs a stored return.
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    // The amount follows the changed quantity: 4 at 8 is 32, not the 80 of the whole order.
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM XSReOrder WHERE OrderNo=?"), no), 32);

    w->bCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT CheckFlag FROM XSReOrder WHERE OrderNo=?"), no), 1) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT InOutTypeNo FROM CKXSCheck WHERE BillOrderNo=?"), no), 2);
    // 4 pieces come back, so stock goes from -10 to -6, the receivable from 80 to 80 - 32 = 48,
    // and the order line records 4 as returned.
    EXPECT_EQ(g2(), -6);
    EXPECT_EQ(need(), 48);
    EXPECT_EQ(returned(), 4);

    w->bUnCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT CheckFlag FROM XSReOrder WHERE OrderNo=?"), no), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CKXSCheck WHERE BillOrderNo=?"), no), 0);
    EXPECT_EQ(g2(), -10);
    EXPECT_EQ(need(), 80);
    EXPECT_EQ(returned(), 0);

    // The return is approved again so that the reversal has something to undo; straight after the
    // un-approval the figures expected below would hold already.
    w->bCheck->trigger();
    w->bRed->trigger();
    // Being the last message, the question also shows that no error was reported after it.
    EXPECT_EQ(messages.last().text, QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    EXPECT_EQ(value(QStringLiteral("SELECT HasRed FROM XSReOrder WHERE OrderNo=?"), no), 1) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(g2(), -10);
    EXPECT_EQ(need(), 80);
    EXPECT_EQ(returned(), 0);
}

// Taking over an order nothing of which was delivered fills the header only, and drops what an
// earlier take-over put into the lines; taking over needs a new document.
TEST_P(SaleReturnWindow, AnUndeliveredOrderFillsTheHeaderOnly)
{
    const QString delivered = approvedOrder(1);
    const QString order = approvedOrder(0);
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NXSReOrder"), documents::salesReturnKind());
    ASSERT_NE(w, nullptr);
    w->findChild<QPushButton *>(QStringLiteral("bt"))->click();
    // The window holds no new document until takeOver triggers bAdd, so this refusal has to be
    // checked first.
    EXPECT_EQ(messages.texts().last(), QStringLiteral("单据不是新增单据，不能选单号"));
    takeOver(w, delivered);
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("GoodsCode")).toString(), QStringLiteral("SP002"));
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 10);
    // Taken over into the same document, whose first line still holds SP002 x 10 from the
    // delivered order. Without that line the empty first row checked below would prove nothing.
    takeOver(w, order, true);
    EXPECT_EQ(messages.texts().last(), QStringLiteral("该销售订单商品未出库！"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("ReturnOrderNo")), order);
    EXPECT_EQ(w->HeaderText(QStringLiteral("ClientNo")), QStringLiteral("KH1"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("Memo")), QStringLiteral("由销售订单《") + order + QStringLiteral("》生成"));
    EXPECT_TRUE(w->dtsDetail.value(0, QStringLiteral("GoodsNo")).toString().isEmpty());
}

// TEST_P cases run only for the parameters a suite is instantiated with; this one line covers both
// tests above.
TAVRO_INSTANTIATE_ENGINES(SaleReturnWindow);
