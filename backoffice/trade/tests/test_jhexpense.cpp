/*
 * Follows one purchase expense document from entry to approval and back, and checks that the
 * supplier's payable rises by its amount and falls again. Everything is done through the window's
 * datasets and actions, while the results are read from the database.
 */
#include "documentwindowfixture.h"

#include "tavro/documents/purchasing.h"
#include "tavro/trade/registerforms.h"

#include <QComboBox>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

class JHExpenseWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }
};

} // namespace

// Through its menu command a plain operator enters freight the supplier paid, picks the expense
// item by name, saves and approves it (the payable grows) and un-approves it again.
TEST_P(JHExpenseWindow, AnExpenseIsEnteredApprovedAndUnapproved)
{
    // The item has to be in the table before its name is entered on the line, where it is resolved
    // to X1.
    exec("INSERT INTO JBExpense (ExpenseNo, ExpenseCode, ExpenseName) VALUES (?,?,?)", {{"X1", "FY01", "运费"}});
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NCWJHExpense"), documents::purchaseExpenseKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("采购费用单"));
    w->bAdd->trigger();
    // The type is preset on a new document; the header value and the combo box must agree on it.
    EXPECT_EQ(w->HeaderText(QStringLiteral("ExpenseType")), QStringLiteral("对方垫付"));
    EXPECT_EQ(w->findChild<QComboBox *>(QStringLiteral("suidbExpenseType"))->currentText(), QStringLiteral("对方垫付"));
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    w->dtsDetail.moveTo(0);
    w->dtsDetail.setValue(QStringLiteral("ExpenseName"), QStringLiteral("运费"));
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("ExpenseNo")), QStringLiteral("X1"));
    w->dtsDetail.setValue(QStringLiteral("Amount"), 50);
    w->dtsDetail.post();
    w->bSave->trigger();
    // Saving disables the button, so an enabled one means a refusal, and the messages say why.
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Amount FROM JHExpense WHERE OrderNo=?"), Params{no}).toDouble(), 50);
    // A lambda, so that each call queries the balance anew. The expected 50 and 0 are absolute
    // figures, which relies on S1 owing nothing at the start.
    auto needPay = [&] { return db().scalar(QStringLiteral("SELECT NeedPay FROM JBSupplier WHERE SupplierNo='S1'")).toDouble(); };
    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHExpense WHERE OrderNo=?"), Params{no}).toInt(), 1);
    EXPECT_EQ(needPay(), 50);
    // Un-approving clears the flag and takes the 50 off the payable, but the document itself stays
    // stored.
    w->bUnCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHExpense WHERE OrderNo=?"), Params{no}).toInt(), 0);
    EXPECT_EQ(needPay(), 0);
}

TAVRO_INSTANTIATE_ENGINES(JHExpenseWindow);
