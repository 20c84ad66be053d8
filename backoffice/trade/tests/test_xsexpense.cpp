/*
 * Drives the sales expense window through its own actions and checks the database after the main
 * steps. One document carries the whole scenario: entered as paid by the client, approved,
 * un-approved, then edited into an expense the business paid and approved again as settled. The
 * steps therefore depend on each other's result and can't be reordered.
 */
#include "documentwindowfixture.h"

#include "tavro/trade/registerforms.h"

#include <QCheckBox>
#include <QComboBox>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

class XSExpenseWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }
    TfrmRootOrderBill *openWindow()
    {
        // The test types only the name 运费 and expects E1 back, so this row has to exist before the
        // line is entered.
        exec("INSERT INTO JBExpense (ExpenseNo, ExpenseCode, ExpenseName) VALUES (?,?,?)", {{"E1", "FY01", "运费"}});
        // the finance menu's command opens the window of the sales menu's
        TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NCWXSExpense"), documents::salesExpenseKind());
        return w;
    }
    double value(const QString &sql, const QString &no = {})
    {
        // An empty number means the SQL has no placeholder and gets no parameters. A null result
        // reads as 0.
        return db().scalar(sql, no.isEmpty() ? Params{} : Params{no}).toDouble();
    }
};

} // namespace

// Through its menu command a plain operator enters an expense the client paid, approves and
// un-approves it (the receivable follows), then settles one the business paid with "结款".
TEST_P(XSExpenseWindow, AnExpenseIsEnteredApprovedAndSettled)
{
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("销售费用单"));
    w->bAdd->trigger();
    EXPECT_EQ(w->HeaderText(QStringLiteral("ExpenseType")), QStringLiteral("对方垫付"));
    EXPECT_FALSE(w->findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"))->isChecked());
    w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
    // The new document already has a line to type into, so nothing is appended.
    w->dtsDetail.moveTo(0);
    w->dtsDetail.setValue(QStringLiteral("ExpenseName"), QStringLiteral("运费"));
    w->dtsDetail.setValue(QStringLiteral("Amount"), 50);
    w->dtsDetail.post();
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("ExpenseNo")).toString(), QStringLiteral("E1"));
    w->bSave->trigger();
    // A disabled save action is the sign that the save went through; otherwise the collected
    // messages explain the failure.
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM XSExpense WHERE OrderNo=?"), no), 50);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM XSExpenseDetail WHERE OrderNo=?"), no), 1);
    w->bCheck->trigger();
    // The client paid 50 on the business's behalf, so the receivable goes from 0 to -50.
    EXPECT_EQ(value(QStringLiteral("SELECT NeedRecive FROM JBClient WHERE ClientNo='KH1'")), -50);
    w->bUnCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT NeedRecive FROM JBClient WHERE ClientNo='KH1'")), 0);

    // the business paid it, settled at once through the account
    w->bEdit->trigger();
    w->findChild<QComboBox *>(QStringLiteral("suidbExpenseType"))->setCurrentIndex(1);
    // click() emits clicked(), which setChecked() would not.
    w->findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"))->click();
    w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ExpenseType FROM XSExpense WHERE OrderNo=?"), Params{no}).toString(), QStringLiteral("我方垫付"));
    w->bCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A1'")), 50);
    // The 50 the client now owes is met by the 50 entering the account, so the receivable stays 0.
    EXPECT_EQ(value(QStringLiteral("SELECT NeedRecive FROM JBClient WHERE ClientNo='KH1'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM XSReceive WHERE BillOrderNo=?"), no), 1);
    EXPECT_TRUE(w->findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"))->isChecked());
}

// A TEST_P body runs only when its suite is instantiated.
TAVRO_INSTANTIATE_ENGINES(XSExpenseWindow);
