/*
 * Checks that messages sent from the dialog land in FZOAInfo and that the report reads such rows
 * back with names in place of numbers. The sending test works inside the modal dialog and looks at
 * the table only after it has closed. The report test inserts its own rows, so neither test relies
 * on the other. Both build on operator 01, already there from the base fixture, and on the
 * operators and rights added in SetUp.
 */
#include "retailfixture.h"

#include "officemsg/officemsg.h"
#include "tavro/core/rootreport.h"

#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tavro;
using namespace tavro::retailtest;

namespace {

class OfficeMessagesTest : public RetailFixture {
protected:
    void SetUp() override
    {
        RetailFixture::SetUp();
        // A skip raised in the base SetUp ends only that function, so it has to be tested here
        // before the inserts run.
        if (IsSkipped())
            return;
        // With op1 already present these four make five operators, the count the sending test
        // starts from.
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES (?,?,?,'',0)",
             {{"02", "op2", "李四"}, {"03", "op3", "王五"}, {"04", "op4", "赵六"}, {"05", "op5", "钱七"}});
        grantAll("frmOASend");
        grantAll("frmQryOAMSG");
    }
};

// ">>" and "<<" move every operator; sending refuses an empty text and no recipient, then writes one
// row per recipient (the sender among them) with the same subject and text, and starts afresh.
TEST_P(OfficeMessagesTest, SendingWritesOneRowPerRecipient)
{
    // The first function opens the dialog from the menu; the second works on it while it is open.
    withModal([&] { menu->click(QStringLiteral("NOASend")); },
              [&](QWidget *form) {
                  auto *dlg = qobject_cast<retail::TfrmOASend *>(form);
                  // A failed ASSERT leaves only this lambda. The test then goes on to the query
                  // below, where the row count check stops it.
                  ASSERT_NE(dlg, nullptr);
                  ASSERT_EQ(dlg->dtsUsers.rowCount(), 5);
                  dlg->btAddAll->click();
                  EXPECT_EQ(dlg->dtsUsers.rowCount(), 0);
                  EXPECT_EQ(dlg->dtsReceivers.rowCount(), 5);
                  dlg->btRemoveAll->click();
                  EXPECT_EQ(dlg->dtsUsers.rowCount(), 5);
                  EXPECT_EQ(dlg->dtsReceivers.rowCount(), 0);

                  messages.clear();
                  // Text and recipients are both missing at this click, yet only the text is
                  // complained of: the text is checked first. The second click has text and gets
                  // as far as the recipients.
                  dlg->btSend->click();
                  dlg->memMsg->setPlainText(QStringLiteral("下午三点开会"));
                  dlg->btSend->click();
                  EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("请输入发送内容!"), QStringLiteral("请选择信息接收人员!")}));
                  for (const char *code : {"op1", "op3", "op5"}) {
                      // btAdd moves the current row, so each operator is located by code first;
                      // row positions shift as others leave the list.
                      ASSERT_TRUE(dlg->dtsUsers.locate(QStringLiteral("UserCode"), QString::fromLatin1(code)));
                      dlg->btAdd->click();
                  }
                  type(dlg, "edtSubject", QStringLiteral("通知"));
                  messages.clear();
                  dlg->btSend->click();
                  EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("OA发送成功!")});
                  // Two operators were left here and three had been chosen; sending puts the three
                  // back, making five again.
                  EXPECT_EQ(dlg->dtsUsers.rowCount(), 5);
                  EXPECT_TRUE(dlg->dtsReceivers.isEmpty());
                  EXPECT_TRUE(dlg->memMsg->toPlainText().isEmpty());
                  dlg->close();
              });
    const Dataset rows = db().query(QStringLiteral("SELECT * FROM FZOAInfo ORDER BY ReceiveOperaterID"));
    ASSERT_EQ(rows.rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(rows.value(r, QStringLiteral("ReceiveOperaterID")).toString(), QStringList({"01", "03", "05"}).value(r));
        EXPECT_EQ(rows.value(r, QStringLiteral("SendOperaterID")).toString(), QStringLiteral("01"));
        EXPECT_EQ(rows.value(r, QStringLiteral("SendSubject")).toString(), QStringLiteral("通知"));
        EXPECT_EQ(rows.value(r, QStringLiteral("SendMsg")).toString(), QStringLiteral("下午三点开会"));
        EXPECT_EQ(rows.value(r, QStringLiteral("Flag")).toInt(), 0);
    }
}

// The report opens on this month's messages with sender and recipient names; a name box narrows it.
TEST_P(OfficeMessagesTest, ReportListsThisMonthsMessages)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The third row differs by lying two months back, which puts it outside the current month on
    // any day. The other two carry different Flag values and both are expected in the list.
    exec("INSERT INTO FZOAInfo (SendOperaterID, ReceiveOperaterID, SendTime, SendSubject, SendMsg, Flag) VALUES (?,?,?,?,?,?)",
         {{"02", "01", now, "周报", "请交周报", 1}, {"01", "03", now, "盘点", "周五盘点", 0}, {"02", "03", now.addMonths(-2), "旧事", "上上月", 1}});
    ASSERT_TRUE(menu->click(QStringLiteral("OA3")));
    pumpEvents();
    auto *report = qobject_cast<retail::TfrmQryOAMSG *>(host->findMdiForm(QStringLiteral("frmQryOAMSG")));
    ASSERT_NE(report, nullptr);
    report->bQuery->trigger();
    pumpEvents();
    QStringList subjects;
    for (int r = 0; r < report->dtsReport.rowCount(); ++r)
        subjects << report->dtsReport.value(r, QStringLiteral("SendSubject")).toString() + QLatin1Char(':')
                        + report->dtsReport.value(r, QStringLiteral("SendName")).toString() + QLatin1Char('>')
                        + report->dtsReport.value(r, QStringLiteral("ReceiveName")).toString();
    // Sorting makes the comparison independent of the report's row order.
    subjects.sort();
    EXPECT_EQ(subjects, (QStringList{QStringLiteral("周报:李四>张三"), QStringLiteral("盘点:张三>王五")}));

    // 李四 also sent the old message, so a single row shows that the month still applies together
    // with the name.
    type(report, "edtSender", QStringLiteral("李四"));
    report->suiBtQueryClick();
    pumpEvents();
    ASSERT_EQ(report->dtsReport.rowCount(), 1);
    EXPECT_EQ(report->dtsReport.value(0, QStringLiteral("SendSubject")).toString(), QStringLiteral("周报"));
}

TAVRO_INSTANTIATE_ENGINES(OfficeMessagesTest);

} // namespace
