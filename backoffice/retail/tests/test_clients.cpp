/*
 * Drives the customer share and transfer wizards from their menu commands and checks what they
 * write to the database. The fixture seeds operators and customers, open() clicks the command and
 * fetches the wizard, and run() takes it from ticking customers to the finish button. The outcome
 * is then read back with owners() and log(), while the message boxes raised on the way are
 * compared through the shared messages recorder, which the tests clear before each step they
 * check.
 */
#include "retailfixture.h"

#include "clients/ownerwizard.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tavro;
using namespace tavro::retailtest;

namespace {

// Operators 01 (张三, logged in), 02 (李四), 03 (王五) and the administrator 09; customers without
// owner, of 张三, of 李四, and of 张三 and 李四 together.
class ClientOwnersTest : public RetailFixture {
protected:
    void SetUp() override
    {
        // The base setup comes first because the inserts below need its database. A skip raised in
        // there only leaves the base method, so this override has to test for it and return by
        // itself.
        RetailFixture::SetUp();
        if (IsSkipped())
            return;
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag, StopFlag) VALUES (?,?,?,'',?,0)",
             {{"02", "op2", "李四", 0}, {"03", "op3", "王五", 0}, {"09", "boss", "管理员", 1}});
        // OperatorRight holds one token per owner, the user number between two P's, joined without
        // a separator: "P01PP02P" is operators 01 and 02. C1 gets NULL, a customer without owner.
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, OperatorRight) VALUES (?,?,?,?)",
             {{"C1", "KH01", "南城服饰", QVariant()}, {"C2", "KH02", "北门鞋业", "P01P"}, {"C3", "KH03", "东街童装", "P02P"},
              {"C4", "KH04", "西湖女装", "P01PP02P"}});
        // Both modules need their right before the menu commands are clicked; the names are the
        // ones open() later uses to find the window.
        grantAll("frmShareClient");
        grantAll("frmMoveClient");
    }
    // A NULL column comes back as an empty string, so "no owner" and "no tokens" look alike here.
    QString owners(const char *client)
    {
        return db().scalar(QStringLiteral("SELECT OperatorRight FROM JBClient WHERE ClientNo=?"), Params{QString::fromLatin1(client)}).toString();
    }
    // Each log row becomes one string such as "C1 张三 李四 共享": customer, old operator, new operator,
    // kind of change. Sorting by the log number fixes the order, so a test can compare the whole
    // list at once.
    QStringList log()
    {
        QStringList out;
        const Dataset rows = db().query(QStringLiteral("SELECT * FROM KHOPChange ORDER BY KHOPChangeNo"));
        for (int r = 0; r < rows.rowCount(); ++r)
            out << QStringList{rows.value(r, QStringLiteral("ClientNo")).toString(), rows.value(r, QStringLiteral("OldOpName")).toString(), rows.value(r, QStringLiteral("NewOpName")).toString(),
                               rows.value(r, QStringLiteral("ChangeType")).toString()}
                       .join(QLatin1Char(' '));
        return out;
    }
    // Returns null when the window is not there or is of another class, so callers assert on the
    // result first. The click is checked with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    retail::TfrmOwnerWizard *open(const char *command, const char *module)
    {
        EXPECT_TRUE(menu->click(QString::fromLatin1(command)));
        pumpEvents();
        return qobject_cast<retail::TfrmOwnerWizard *>(host->findMdiForm(QString::fromLatin1(module)));
    }
    // Ticks the customers of the codes, goes on, chooses the operators of the codes and finishes.
    void run(retail::TfrmOwnerWizard *w, const QStringList &clients, const QStringList &users)
    {
        // Every row is set to 1 or 0, so ticks left by an earlier attempt do not carry over into
        // this one.
        for (int r = 0; r < w->dtsClient.rowCount(); ++r)
            w->dtsClient.setValue(r, QStringLiteral("SelectFlag"), clients.contains(w->dtsClient.value(r, QStringLiteral("ClientCode")).toString()) ? 1 : 0);
        w->btNext->click();
        for (const QString &user : users) {
            // locate() also makes the found row current, and the add button works on that row. A
            // failed ASSERT leaves only run(), not the test that called it.
            ASSERT_TRUE(w->dtsUsers.locate(QStringLiteral("UserCode"), user)) << user.toStdString();
            w->btAdd->click();
        }
        w->btFinish->click();
        pumpEvents();
    }
    QStringList listed(retail::TfrmOwnerWizard *w)
    {
        QStringList codes;
        for (int r = 0; r < w->dtsClient.rowCount(); ++r)
            codes << w->dtsClient.value(r, QStringLiteral("ClientCode")).toString();
        return codes;
    }
};

// A share lists what the operator sees, adds the targets' tokens once and logs every customer x
// operator, also where the token was there already; the administrator is never offered.
TEST_P(ClientOwnersTest, ShareAddsOwnersAndLogsEachPair)
{
    retail::TfrmOwnerWizard *w = open("NKHShareClient", "frmShareClient");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // KH03 is missing because its only token is P02P, while KH01 is listed although it has no
    // owner at all.
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("KH01"), QStringLiteral("KH02"), QStringLiteral("KH04")}));
    EXPECT_FALSE(w->dtsUsers.locate(QStringLiteral("UserCode"), QStringLiteral("boss")));
    // All three visible codes contain a 0 and none starts with it, so three rows mean the text is
    // matched anywhere in the code.
    w->edtClientCode->setText(QStringLiteral("0"));
    w->btQuery->click();
    EXPECT_EQ(listed(w).size(), 3) << "a code that merely contains the text is listed";
    // KH04 is in the list, so an empty result shows that the quote and what follows were searched
    // for along with it.
    w->edtClientCode->setText(QStringLiteral("KH04' OR '1'='1"));
    w->btQuery->click();
    EXPECT_TRUE(listed(w).isEmpty()) << "a typed quote is only text";
    // Taken as a wildcard, the underscore would match the 0 of KH01.
    w->edtClientCode->setText(QStringLiteral("KH_1"));
    w->btQuery->click();
    EXPECT_TRUE(listed(w).isEmpty()) << "% and _ are searched as typed";
    // An empty search brings the three rows back, which gives the next check a known result that
    // must survive the refused query.
    w->edtClientCode->clear();
    w->btQuery->click();
    messages.clear();
    w->edtClientName->setText(QString(50000, QLatin1Char('x')));
    w->btQuery->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("查询内容不能超过1000个字符！")});
    EXPECT_EQ(listed(w).size(), 3) << "the last result stays";
    w->edtClientName->clear();

    messages.clear();
    // No customer is ticked yet, so Next refuses and the wizard stays on its first page, where
    // run() can start.
    w->btNext->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择客户")});
    messages.clear();
    run(w, {QStringLiteral("KH01"), QStringLiteral("KH04")}, {QStringLiteral("op2")});
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("共享完毕")});
    EXPECT_EQ(owners("C1"), QStringLiteral("P02P"));
    // KH04 already carried P02P, so its token string must not grow to "P01PP02PP02P".
    EXPECT_EQ(owners("C4"), QStringLiteral("P01PP02P"));
    EXPECT_EQ(owners("C2"), QStringLiteral("P01P"));
    // The old name is the logged-in operator's even for C1, which had no owner before.
    EXPECT_EQ(log(), (QStringList{QStringLiteral("C1 张三 李四 共享"), QStringLiteral("C4 张三 李四 共享")}));
    // Both rows come from this run, so the smallest number is the first one given out.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MIN(KHOPChangeNo) FROM KHOPChange")).toString(), QStringLiteral("00010001"));
}

// A transfer to two operators removes the source's token, adds both and logs two "转移" rows per
// customer; refused without a target; a failing run leaves nothing.
TEST_P(ClientOwnersTest, TransferMovesOwnersInOneTransaction)
{
    retail::TfrmOwnerWizard *w = open("NKHMoveClient", "frmMoveClient");
    ASSERT_NE(w, nullptr);
    // A plain operator gets no choice of source: the transfer is from himself. isHidden() is used
    // because it reports the widget's own state, whether or not its page is showing.
    EXPECT_TRUE(w->grpOwner->isHidden());
    // Ticked by hand instead of through run(), because the test has to stop on the operator page
    // with no target chosen.
    for (int r = 0; r < w->dtsClient.rowCount(); ++r)
        w->dtsClient.setValue(r, QStringLiteral("SelectFlag"), w->dtsClient.value(r, QStringLiteral("ClientCode")).toString() == QLatin1String("KH02") ? 1 : 0);
    w->btNext->click();
    EXPECT_EQ(w->memReasons->toPlainText(), QStringLiteral("操作员：张三  转移客户"));
    messages.clear();
    // Only the refusal appears, so the missing target is noticed before the confirmation question
    // is asked.
    w->btFinish->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择需转移的目的操作员")});
    // Back to the customer page, since run() begins with ticking and Next.
    w->btPrior->click();

    // A failing statement of the run: no token moved, no log row, the wizard stays.
    messages.clear();
    db().failStatementAt(3);
    run(w, {QStringLiteral("KH02")}, {QStringLiteral("op2"), QStringLiteral("op3")});
    // Switched off before owners() and log() are called, as they query the same database and must
    // not hit the failure themselves.
    db().failStatementAt(0);
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("确实要转移客户资料？"));
    EXPECT_TRUE(messages.texts().value(1).startsWith(QStringLiteral("转移资料失败！原因："))) << messages.texts().value(1).toStdString();
    EXPECT_EQ(owners("C2"), QStringLiteral("P01P"));
    EXPECT_TRUE(log().isEmpty());
    ASSERT_TRUE(w->isVisible());

    messages.clear();
    // Finishing again without choosing anything shows that the ticked customer and both operators
    // outlived the failure. P01P is taken out and the targets are appended in the order chosen,
    // giving "P02PP03P".
    w->btFinish->click();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("确实要转移客户资料？"), QStringLiteral("转移资料完毕")}));
    EXPECT_EQ(owners("C2"), QStringLiteral("P02PP03P"));
    EXPECT_EQ(log(), (QStringList{QStringLiteral("C2 张三 李四 转移"), QStringLiteral("C2 张三 王五 转移")}));
}

// An administrator sees every customer and transfers those of the operator chosen, whose name the
// log carries; the administrator's own identity stays, also after a failure.
TEST_P(ClientOwnersTest, AdministratorTransfersForTheChosenOwner)
{
    // The login is switched before the wizard opens, because the customer list and the owner box
    // depend on who is logged in.
    core::LoginState &login = core::Login();
    login.CurrentUserNo = QStringLiteral("09");
    login.CurrentUserCode = QStringLiteral("boss");
    login.CurrentUserName = QStringLiteral("管理员");
    retail::TfrmOwnerWizard *w = open("NKHMoveClient", "frmMoveClient");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(listed(w).size(), 4);
    ASSERT_FALSE(w->grpOwner->isHidden());
    // 李四 becomes the source, so P02P is the token to be replaced. Both customers ticked below
    // carry it.
    w->cmbOwner->setCurrentIndex(w->cmbOwner->findText(QStringLiteral("李四")));
    const QString asked = QStringLiteral("确实要转移客户资料？");
    messages.clear();
    db().failStatementAt(2);
    run(w, {QStringLiteral("KH03"), QStringLiteral("KH04")}, {QStringLiteral("op3")});
    db().failStatementAt(0);
    EXPECT_EQ(messages.texts(), (QStringList{asked, QStringLiteral("转移资料失败！原因：存取数据库错误！")}));
    // The log names 李四 as the old operator, yet the login must still be the administrator's after
    // the failed run; the last line checks it once more after the successful one.
    EXPECT_EQ(login.CurrentUserNo, QStringLiteral("09"));
    EXPECT_EQ(login.CurrentUserName, QStringLiteral("管理员"));
    EXPECT_EQ(owners("C3"), QStringLiteral("P02P"));

    messages.clear();
    w->btFinish->click();
    EXPECT_EQ(messages.texts(), (QStringList{asked, QStringLiteral("转移资料完毕")}));
    EXPECT_EQ(owners("C3"), QStringLiteral("P03P"));
    // Only the source's token goes: "P01PP02P" loses P02P, keeps P01P and gains P03P.
    EXPECT_EQ(owners("C4"), QStringLiteral("P01PP03P"));
    EXPECT_EQ(log(), (QStringList{QStringLiteral("C3 李四 王五 转移"), QStringLiteral("C4 李四 王五 转移")}));
    EXPECT_EQ(login.CurrentUserNo, QStringLiteral("09"));
}

// TEST_P bodies run only once the suite is given its parameter values.
TAVRO_INSTANTIATE_ENGINES(ClientOwnersTest);

} // namespace
