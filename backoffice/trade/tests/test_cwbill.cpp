/*
 * Plays an operator's work in the other expense, other income and bank transfer windows and checks
 * the account balances that result. Two fixed accounts carry both tests: A1, the cash account, and
 * A2, which the fixture adds with a zero balance. Values go into the window's datasets, the
 * toolbar actions are triggered in the order add, save, approve and undo, and the outcome is read
 * back from the database by order number. Dialogs that open on the way are answered by scoped
 * modal runners, so a runner has to exist before the value or action that opens its dialog.
 */
#include "documentwindowfixture.h"

#include "tavro/core/select.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/finance.h"
#include "tavro/trade/registerforms.h"

#include <QLineEdit>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

using coretest::pumpEvents;

class CWBillWindow : public doctest::DocumentWindowFixture {
protected:
    // A skip raised in the base SetUp only returns from that function, so it is tested here before
    // the inserts run.
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        if (IsSkipped())
            return;
        // The balance starts at 0, so the figures read later are exactly what the documents moved.
        exec("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, Amount) VALUES (?,?,?,0)", {{"A2", "ZH02", "银行"}});
        exec("INSERT INTO JBExpense (ExpenseNo, ExpenseCode, ExpenseName) VALUES (?,?,?)", {{"E1", "FY01", "运费"}});
    }
    void registerForms() override { trade::registerForms(core::formRegistry()); }
    // Account pickers answer with the account of that key; other dialogs are closed.
    core::ScopedModalRunner pickAccount(const QString &key)
    {
        // The key is captured by copy because the runner is returned and used after this call,
        // when the caller's temporary string may be gone.
        return core::ScopedModalRunner([key](QWidget *form) {
            auto *dialog = qobject_cast<core::TfrmSelect *>(form);
            if (!dialog)
                return 0;
            // Showing the dialog and pumping events first lets its start-up work finish before its
            // rows are searched.
            dialog->show();
            pumpEvents();
            // The search goes by the dialog's own key column. A key that is not listed leaves
            // through the quit button, so the dialog never waits for input.
            if (dialog->dtsSelect.locate(dialog->strTableKey, key))
                dialog->dbgSelectDblClick();
            else
                dialog->suibtQuitClick();
            return dialog->result();
        });
    }
    // Fills one line in the order out account, in account, amount. Setting a name column to "?"
    // brings up the account picker, which the runner in force answers.
    void bankLine(TfrmRootOrderBill *w, int row, const QString &out, const QString &in, double amount)
    {
        w->dtsDetail.moveTo(row);
        {
            // The braces end this runner before the next one is made, so each column is answered
            // with its own account.
            auto runner = pickAccount(out);
            w->dtsDetail.setValue(QStringLiteral("OutRePayName"), QStringLiteral("?"));
        }
        {
            auto runner = pickAccount(in);
            w->dtsDetail.setValue(QStringLiteral("InRePayName"), QStringLiteral("?"));
        }
        w->dtsDetail.setValue(QStringLiteral("Amount"), amount);
        w->dtsDetail.post();
    }
    double account(const char *no)
    {
        return db().scalar(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo=?"), Params{QString::fromLatin1(no)}).toDouble();
    }
};

} // namespace

// Through their menu commands a plain operator enters an other expense and an other income on
// the cash account, saves, approves and un-approves them.
TEST_P(CWBillWindow, ExpenseAndIncomeMoveTheirAccount)
{
    struct Case {
        const char *command;
        const documents::DocumentKind &kind;
        const char *caption;
        double approved;  // cash after approval
    };
    // Both cases share one database. The second can expect plain 50 only because the first takes
    // its -50 back to 0 by un-approving.
    for (const Case &c : {Case{"NCWExpense", documents::otherExpenseKind(), "其他费用单", -50},
                          Case{"NCWInCome", documents::otherIncomeKind(), "其他收入单", 50}}) {
        SCOPED_TRACE(c.command);
        TfrmRootOrderBill *w = openDocumentWindow(QLatin1String(c.command), c.kind);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->ModuleCName(), QString::fromUtf8(c.caption));
        // a default print template ships with the window
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XTReport WHERE ModuleNo=?"), Params{c.kind.moduleNo}).toInt(), 1);
        w->bAdd->trigger();
        // The account code typed into the name column is resolved to the account's key, which
        // lands in RePayType.
        w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));
        EXPECT_EQ(w->HeaderText(QStringLiteral("RePayType")), QStringLiteral("A1"));
        w->dtsDetail.moveTo(0);
        w->dtsDetail.setValue(QStringLiteral("ExpenseName"), QStringLiteral("运费"));
        EXPECT_EQ(w->dtsDetail.text(QStringLiteral("ExpenseNo")), QStringLiteral("E1"));
        w->dtsDetail.setValue(QStringLiteral("Amount"), 50);
        w->dtsDetail.post();
        w->bSave->trigger();
        // A disabled save button is the sign that the save went through; otherwise the collected
        // messages explain the failure and the test stops before using the order number.
        ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
        const QString no = w->HeaderText(QStringLiteral("OrderNo"));
        // The test never sets the header amount, so 50 here shows that it was summed from the
        // line.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT Amount FROM %1 WHERE OrderNo=?").arg(c.kind.headerTable), Params{no}).toDouble(), 50);
        w->bCheck->trigger();
        EXPECT_EQ(account("A1"), c.approved) << messages.texts().join(QLatin1Char('\n')).toStdString();
        w->bUnCheck->trigger();
        EXPECT_EQ(account("A1"), 0);
        w->close();
        pumpEvents();
    }
}

// A bank document moves money between two accounts, line by line; the same account on both
// sides of a line is refused as it is entered; red reversal restores every account; the income
// finder shows its own title.
TEST_P(CWBillWindow, BankDocumentMovesBetweenAccounts)
{
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NCWBank"), documents::bankTransferKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("银行存取款"));
    w->bAdd->trigger();
    bankLine(w, 0, QStringLiteral("A1"), QStringLiteral("A2"), 100);
    bankLine(w, 1, QStringLiteral("A1"), QStringLiteral("A2"), 20);
    // the same account on both sides: the column just entered is cleared
    w->dtsDetail.moveTo(2);
    {
        // A2 is accepted as the out account because the in account of this line is still empty;
        // the refusal comes with the second pick.
        auto runner = pickAccount(QStringLiteral("A2"));
        w->dtsDetail.setValue(QStringLiteral("OutRePayName"), QStringLiteral("?"));
    }
    {
        auto runner = pickAccount(QStringLiteral("A2"));
        w->dtsDetail.setValue(QStringLiteral("InRePayName"), QStringLiteral("?"));
    }
    EXPECT_EQ(messages.texts().last(), QStringLiteral("转出帐户与转入帐户不能相同！"));
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("InRePayName")), QString());
    // The line now has an amount but no in account. It is posted all the same, and the checks
    // after saving show it left out: 2 stored lines, and a total of 100 + 20 = 120 rather than
    // 127.
    w->dtsDetail.setValue(QStringLiteral("Amount"), 7);
    w->dtsDetail.post();
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CWBankDetail WHERE OrderNo=?"), Params{no}).toInt(), 2);
    EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("suidbAmount"))->text().toDouble(), 120);
    w->bCheck->trigger();
    // Both stored lines leave A1 and enter A2, so the two balances mirror each other at 120.
    EXPECT_EQ(account("A1"), -120);
    EXPECT_EQ(account("A2"), 120);
    w->bRed->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    EXPECT_EQ(account("A1"), 0);
    EXPECT_EQ(account("A2"), 0);
    // The number was read before the reversal, so this looks at the original document and not at
    // the red one.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT HasRed FROM CWBank WHERE OrderNo=?"), Params{no}).toInt(), 1);

    TfrmRootOrderBill *income = openDocumentWindow(QStringLiteral("NCWInCome"), documents::otherIncomeKind());
    ASSERT_NE(income, nullptr);
    QString title;
    {
        // Only the title is copied out, while the dialog exists; returning 0 ends it without a
        // choice.
        core::ScopedModalRunner runner([&](QWidget *form) {
            if (auto *p = qobject_cast<documentforms::TfrmRootSelectOrder *>(form))
                title = p->windowTitle();
            return 0;
        });
        income->bQuery->trigger();
    }
    EXPECT_EQ(title, QStringLiteral("frmSelectCWInCome"));
}

TAVRO_INSTANTIATE_ENGINES(CWBillWindow);
