/*
 * Pays a supplier's open stock documents through the payment window and checks three balances that
 * must move together: the paid amount of the receipt, the supplier's payable and the cash account.
 * The documents are inserted directly as approved and unpaid, then chosen in the picker, which a
 * modal runner operates. Approval has to move all three figures and un-approval has to bring them
 * back to where they began.
 */
#include "documentwindowfixture.h"

#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/purchasing.h"
#include "tavro/trade/registerforms.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTableView>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

using coretest::pumpEvents;

class JHPayWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }
    // For queries without parameters; the order keys are written into the SQL.
    double num(const QString &sql) { return db().scalar(sql).toDouble(); }
};

} // namespace

// Through its menu command a plain operator picks the supplier's open receipt and return-out,
// lets the amount be spread over them, saves, approves and un-approves the payment; picking a
// document twice is refused with a hint.
TEST_P(JHPayWindow, APaymentOfPayablesIsPickedAllocatedAndApproved)
{
    // The time has no letters that QDate would treat as date fields, so it passes into the text
    // unchanged.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 09:00:00"));
    // R1 is a receipt of 300 and R2 a return-out of 50, both of S1. R3 belongs to S2 and is there
    // to prove that the picker filters by supplier.
    exec("INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, Amount, PayAmount, AdjustAmount, CheckFlag) "
         "VALUES (?,?,?,?,?,?,0,0,1)",
         {{"R1", today, "S1", "K1", 1, 300}, {"R2", today, "S1", "K1", 2, 50}, {"R3", today, "S2", "K1", 1, 70}});
    // The payable is set by hand to match the inserted documents: 300 - 50 = 250.
    exec("UPDATE JBSupplier SET NeedPay=250 WHERE SupplierNo=?", {{"S1"}});
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NJHPay"), documents::supplierPaymentKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("采购付款单"));
    w->bAdd->trigger();
    EXPECT_EQ(w->findChild<QComboBox *>(QStringLiteral("suicmbPayType"))->currentText(), QStringLiteral("应付款"));
    auto *pick = w->findChild<QAction *>(QStringLiteral("btBB"));
    ASSERT_NE(pick, nullptr);
    // Cleared so that the comparison of the whole list sees this one hint and nothing earlier.
    messages.clear();
    pick->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择供应商！")});
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));

    int shown = 0;
    // This runner lives to the end of the test, so it also answers the second pick further down.
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *p = qobject_cast<documentforms::TfrmRootSelectOrder *>(form);
        if (!p)
            return 0;
        ++shown;
        EXPECT_EQ(p->windowTitle(), QStringLiteral("付款选择进货单"));
        p->show();
        pumpEvents();
        EXPECT_EQ(p->dtsMain.rowCount(), 2);  // the other supplier's receipt is not offered
        p->dbgMain->view()->selectAll();
        p->btSelectClick();
        // The cast gives both returns of the lambda the type int, which its deduced return type
        // requires.
        return int(QDialog::Accepted);
    });
    messages.clear();
    pick->trigger();
    ASSERT_EQ(shown, 1) << messages.texts().join(QLatin1Char('|')).toStdString() ;
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    w->dtsDetail.moveTo(0);
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("PayOrderNo")), QStringLiteral("R1"));
    // A picked document is first proposed with its full open amount; the return-out counts against
    // the payable and so shows as negative.
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("NowCollated")), 300);
    w->dtsDetail.moveTo(1);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("NeedPayAmount")), -50);
    messages.clear();
    // Both rows are selected again, so the hint for R1 is looked for among the messages instead of
    // being compared with the whole list.
    pick->trigger();
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("单据《R1》已选过！"))) << messages.texts().join(QLatin1Char('|')).toStdString();

    // 280 spread in line order: R1's 300 open is more, so it takes all of it, the return-out 0
    w->dtsMain.setValue(QStringLiteral("Amount"), 280);
    w->findChild<QPushButton *>(QStringLiteral("spbtAutoPay"))->click();
    w->dtsDetail.moveTo(0);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("NowCollated")), 280);
    w->dtsDetail.moveTo(1);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("NowCollated")), 0);
    messages.clear();
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHPay WHERE OrderNo=?"), Params{no}).toInt(), 1);
    EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo='R1'")), 280);
    // The payment exceeds the net payable: 250 - 280 = -30. That equals what stays open, 20 on R1
    // less the 50 of R2.
    EXPECT_EQ(num(QStringLiteral("SELECT NeedPay FROM JBSupplier WHERE SupplierNo='S1'")), -30);
    EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A1'")), -280);
    // All of the 280 is undone, so the payable returns to the 250 set at the start and not to 0.
    w->bUnCheck->trigger();
    EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo='R1'")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT NeedPay FROM JBSupplier WHERE SupplierNo='S1'")), 250);
    EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A1'")), 0);
}

TAVRO_INSTANTIATE_ENGINES(JHPayWindow);
