/*
 * Drives the SMS broadcast window, its recipient picker, the workbook import and two reports
 * through their widgets, then checks the outcome in two databases: db() holds the broadcasts and
 * their lines, sms holds the gateway's queue table SMSent. The usual path is to open the window
 * from the menu, start a broadcast, pick recipients, save, and then approve, which is the step
 * that writes to the queue. The tests share the fixture's message recorder, so they clear it
 * before an action whose messages they compare. Answers to questions must be set before the click
 * that raises them.
 */
#include "smsfixture.h"

#include "sms/smsorder.h"
#include "tavro/test/screenshot.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/printing.h"
#include "tavro/database/accountdb.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/platform/xlswriter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::links;

namespace {

// Holds one possible recipient of each of four kinds, plus helpers that open the window, run the
// picker and save a two-recipient broadcast. The expected codes, numbers and row counts in the
// tests below rest on the rows inserted here.
class SmsOrderTest : public linkstest::SmsTest {
protected:
    void SetUp() override
    {
        SmsTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this override has to stop
        // by itself before it uses the database.
        if (IsSkipped())
            return;
        for (const char *module : {"980002", "980003", "980004"})
            grantModule(module);
        for (const char *type : {"07", "09"})
            grant("980002", type);
        // Possible recipients: a member with a birthday, an employee of a department, a client of
        // a type and a supplier without a mobile number.
        db().execBatch(QStringLiteral(
            "INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, Telephone, BirhtDate) VALUES ('1', 'HY001', '李四', '13900000001', '1990-03-05');"
            "INSERT INTO JBDepartMent (DepartmentNo, DepartmentName, DepartmentCode, ParentNo, AutoCode) VALUES ('00000001', '门店部', '01', '0', '00000001');"
            "INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, DepartmentNo, MobilePhone, BirthDay) "
            "VALUES ('2', 'YG01', '王五', '00000001', '13900000002', '1985-07-20');"
            "INSERT INTO JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) VALUES ('00000001', '01', '批发', '0', '00000001');"
            "INSERT INTO JBClient (ClientNo, ClientCode, ClientName, TypeNo, MobilePhone) VALUES ('3', 'KH01', '南城服饰', '00000001', '13900000003');"
            "INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, TelePhone) VALUES ('4', 'GYS01', '东方布业', '0571-8888');"));
    }

    // Clicks the menu command, lets pending events run and looks the window up by form name. The
    // cast gives null when the window is absent or of another class, which is why callers assert
    // on the result.
    TfrmSendMsg1 *openWindow()
    {
        EXPECT_TRUE(menu->click(QStringLiteral("N64")));
        coretest::pumpEvents();
        return qobject_cast<TfrmSendMsg1 *>(host->findMdiForm(QStringLiteral("frmSendMsg1")));
    }

    // The picker, opened from the first line's code, with the rows a configure step leaves
    // selected; answers the codes it listed.
    QStringList pick(TfrmSendMsg1 &w, const std::function<void(TfrmSelectMsg &)> &configure)
    {
        // Filled by the lambda below while the picker runs, so it is complete by the time the
        // button click at the end returns.
        QStringList listed;
        // Must be in place before the click that opens the picker, and stay alive until that click
        // returns.
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *p = qobject_cast<TfrmSelectMsg *>(form);
            EXPECT_NE(p, nullptr);
            if (!p)
                return 0;
            form->show();
            coretest::pumpEvents();
            // Runs before the rows are read, so the list reflects whatever query the step made. An
            // empty step shows what the picker lists on opening.
            configure(*p);
            test::saveScreenshot(p, QStringLiteral("sms-picker"));
            for (int r = 0; r < p->dtsSelect.rowCount(); ++r)
                listed << p->dtsSelect.value(r, QStringLiteral("CardsCode")).toString();
            // Takes over every listed row, so the configure step alone decides which recipients
            // reach the broadcast.
            p->dbgSelect->view()->selectAll();
            p->suibtSelect->click();
            return 1;
        });
        // The click goes to the detail dataset's current row, not to a fixed one. Callers position
        // the dataset first: saveBroadcast moves to the first line, the picker test to the last.
        const int code = w.dbgDetail->columnIndex(QStringLiteral("CardsCode"));
        w.CardsCodeButtonClick(w.dbgDetail->model()->index(w.dtsDetail.recNo(), code));
        return listed;
    }

    // A new broadcast of text to the member and the employee, saved through the window.
    QString saveBroadcast(TfrmSendMsg1 &w, const QString &text)
    {
        w.bAdd->trigger();
        // Sets the row that pick() opens the picker from.
        w.dtsDetail.first();
        w.dtsMain.setValue(QStringLiteral("Memo"), text);
        pick(w, [](TfrmSelectMsg &p) {
            p.chkMember->setChecked(true);
            p.chkEmployee->setChecked(true);
            p.siobtQuery->click();
        });
        w.bSave->trigger();
        // A disabled save button is the sign that the save went through; a refused save leaves it
        // enabled, and the recorded messages then tell why.
        EXPECT_FALSE(w.bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
        return w.dtsMain.text(QStringLiteral("OrderNo"));
    }
};

// Follows one broadcast through approval, un-approval, a declined approval and the return of
// delivery notes. The 100 characters split after 65; the remaining 35 plus the bracketed signature
// of 7 make 42, so two recipients give four queue rows.
TEST_P(SmsOrderTest, AHundredCharactersWithAFiveCharacterSignatureGoOutAsTwoPartsPerRecipient)
{
    // The apostrophe in the second value, like the one in the text below, has to survive being
    // written to the databases.
    WriteSmsAccount(db(), {QStringLiteral("shop"), QStringLiteral("p'w"), QStringLiteral("甲乙丙丁戊")});
    TfrmSendMsg1 *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // Replaces four characters by four, so the length stays exactly 100.
    const QString text = QString(100, QChar(u'短')).replace(0, 4, QStringLiteral("O'K "));
    const QString no = saveBroadcast(*w, text);
    ASSERT_FALSE(no.isEmpty());
    const Dataset lines = db().query(QStringLiteral("SELECT CardsCode, HolderName, Telephone, TimingDate FROM SMOrderMember WHERE OrderNo=? ORDER BY SerialNo"), {no});
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(lines.value(0, QStringLiteral("CardsCode")).toString(), QStringLiteral("HY001"));
    EXPECT_EQ(lines.value(1, QStringLiteral("Telephone")).toString(), QStringLiteral("13900000002"));
    // A broadcast for immediate sending still carries a send time on its lines.
    EXPECT_FALSE(lines.value(0, QStringLiteral("TimingDate")).isNull());

    messages.clear();
    // The question comes up during the trigger below, so the answer has to be waiting beforehand.
    messages.answers = {QMessageBox::Yes};
    w->bCheck->trigger();
    coretest::pumpEvents();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("短信内容和签名总长度大于65，系统将自动分拆多条短信发送，是否发送？。")});
    EXPECT_EQ(checkFlag(no), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckMan FROM SMOrder WHERE OrderNo=?"), {no}).toString(), QStringLiteral("张三"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT TypeNo FROM SMOrder WHERE OrderNo=?"), {no}).toString(), QStringLiteral("即时发送"));
    // DingShi is 0 on all four parts, matching the immediate type checked just above.
    EXPECT_EQ(count(*sms, QStringLiteral("SMSent WHERE DingShi=0")), 4);
    // SerailNo groups the parts of one recipient line, so rows 0 and 1 belong to the member and
    // rows 2 and 3 to the employee.
    const Dataset parts = sms->query(QStringLiteral("SELECT SendPhone, MSG, SerailNo FROM SMSent ORDER BY SerailNo, Id, MSG"));
    ASSERT_EQ(parts.rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        const QString msg = parts.value(r, QStringLiteral("MSG")).toString();
        // The length tells the two parts apart, so their order within a recipient does not matter.
        // The first part has 65 characters and no signature; the second has 42 and ends with it.
        EXPECT_TRUE(msg.size() == 65 ? msg == text.left(65) : msg == text.mid(65) + QStringLiteral("[甲乙丙丁戊]")) << qPrintable(msg);
        EXPECT_EQ(parts.value(r, QStringLiteral("SendPhone")).toString(), r < 2 ? QStringLiteral("13900000001") : QStringLiteral("13900000002"));
    }
    EXPECT_FALSE(w->bCheck->isEnabled());
    EXPECT_TRUE(w->bUnCheck->isEnabled());
    // Un-approving clears the stamp; the queued parts stay with the gateway.
    w->bUnCheck->trigger();
    EXPECT_EQ(checkFlag(no), 0);
    EXPECT_EQ(queued(), 4);
    EXPECT_TRUE(w->bCheck->isEnabled());

    // Declining the question sends nothing and stamps nothing.
    const QString second = saveBroadcast(*w, text);
    messages.clear();
    // The second broadcast has the same length, so the same question appears and this time gets a
    // no.
    messages.answers = {QMessageBox::No};
    w->bCheck->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("短信内容和签名总长度大于65，系统将自动分拆多条短信发送，是否发送？。")});
    EXPECT_EQ(checkFlag(second), 0);
    // Still the four parts of the first broadcast.
    EXPECT_EQ(queued(), 4);

    // The gateway's delivery notes reach the lines when the broadcast is shown again.
    sms->exec(QStringLiteral("UPDATE SMSent SET Status=1, memo='已送达' WHERE SerailNo=1"));
    w->OpenDocument(no);
    // SerailNo 1 is the member's line, so the note written to its queue rows must show up on
    // HY001.
    ASSERT_TRUE(w->dtsDetail.locate(QStringLiteral("CardsCode"), QStringLiteral("HY001")));
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("SendType")), QStringLiteral("已送达"));
}

// Fails the approval in two ways, before any write and in the middle of writing, and expects the
// same state after both: no approval, no queue rows and a broadcast that can be approved again.
TEST_P(SmsOrderTest, AFailedQueueingLeavesTheBroadcastUnapprovedAndNothingQueued)
{
    WriteSmsAccount(db(), {QStringLiteral("shop"), QStringLiteral("p'w"), QStringLiteral("sig")});
    TfrmSendMsg1 *w = openWindow();
    ASSERT_NE(w, nullptr);
    const QString no = saveBroadcast(*w, QString(100, QLatin1Char('y')));
    // A gateway that does not answer refuses the approval before anything is written.
    serve(true);
    messages.clear();
    w->bCheck->trigger();
    coretest::pumpEvents();
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("无法连接短信服务器！"))) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(checkFlag(no), 0);
    // Brings the gateway back, so the next failure comes from the index and not from the
    // connection.
    serve(false);
    // The gateway refuses a recipient's second part half-way through.
    sms->exec(QStringLiteral("CREATE UNIQUE INDEX IX_SMSent_Line ON SMSent (OrderNo, SerailNo)"));
    messages.clear();
    w->bCheck->trigger();
    coretest::pumpEvents();
    // Looks for the message among those shown instead of comparing the whole list, because a text
    // of this length can also raise the question about splitting.
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("发送信息失败，可能网络连接异常！。")))
        << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(checkFlag(no), 0);
    // The two parts of a recipient share OrderNo and SerailNo, so the first is accepted and the
    // second breaks the unique index. An empty queue shows that the accepted part did not stay
    // behind.
    EXPECT_EQ(queued(), 0);
    EXPECT_TRUE(w->bCheck->isEnabled());
    // The failure must not leave a transaction open on the broadcast database, where later work
    // would join it.
    EXPECT_FALSE(db().inTransaction());
}

// A broadcast left approved with nothing queued offers 审核 again in its window, which queues it.
TEST_P(SmsOrderTest, ABroadcastApprovedWithNothingQueuedIsApprovedAgainFromItsWindow)
{
    WriteSmsAccount(db(), {QStringLiteral("shop"), QStringLiteral("p'w"), QStringLiteral("sig")});
    TfrmSendMsg1 *w = openWindow();
    ASSERT_NE(w, nullptr);
    const QString no = saveBroadcast(*w, QStringLiteral("新品到店"));
    // Sets the approval directly in the table, bypassing the window, so that the order is approved
    // while SMSent has no rows for it.
    db().exec(QStringLiteral("UPDATE SMOrder SET CheckFlag=1, CheckMan='李四', CheckDate=GetDate() WHERE OrderNo=?"), {no});
    // Loads the order again, since the window still shows the state from before the update.
    w->OpenDocument(no);
    coretest::pumpEvents();
    ASSERT_TRUE(w->bCheck->isEnabled());
    messages.clear();
    w->bCheck->trigger();
    coretest::pumpEvents();
    // Four characters and a five-character bracketed signature stay well under 65, so no question
    // about splitting is asked.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // One part for each of the two recipients.
    EXPECT_EQ(queued(), 2);
    EXPECT_EQ(checkFlag(no), 1);
    EXPECT_FALSE(w->bCheck->isEnabled());
}

// Refusals of the save, through the window: text, numbers and the option that drops irregular
// numbers instead.
TEST_P(SmsOrderTest, IrregularNumbersRefuseTheSaveUnlessTheyAreDropped)
{
    TfrmSendMsg1 *w = openWindow();
    ASSERT_NE(w, nullptr);
    // One attempt to save. An empty message means the save must succeed, and savedLines is
    // compared in that case alone.
    struct Case {
        const char *why;
        const char *memo;
        QStringList phones;  // one line per number, named 收信人1..n
        bool dropIrregular;
        QString message;     // empty: saved
        int savedLines;
    };
    // The message names the first bad line and its fault: an empty number gets no suffix, the 7
    // digits of 1390000 get 非11位, and 1390000000x, with 11 characters but a letter, gets 非数字. In
    // the last case two of three numbers are dropped, leaving one saved line.
    const Case cases[] = {
        {"no text", "", {QStringLiteral("13900000001")}, false, QStringLiteral("发送内容不能为空！"), 0},
        {"no number", "hi", {QStringLiteral("13900000001"), QString()}, false, QStringLiteral("收信人[收信人2] 的手机号码不正确或为空！"), 0},
        {"short", "hi", {QStringLiteral("1390000")}, false, QStringLiteral("收信人[收信人1(非11位)] 的手机号码不正确或为空！"), 0},
        {"letters", "hi", {QStringLiteral("1390000000x")}, false, QStringLiteral("收信人[收信人1(非数字)] 的手机号码不正确或为空！"), 0},
        {"dropped", "hi", {QStringLiteral("1390000"), QStringLiteral("13900000002"), QStringLiteral("abc")}, true, QString(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        messages.clear();
        w->bAdd->trigger();
        // Set in both directions on each pass, so no case inherits the option from the one before.
        w->chkNoIrregular->setChecked(c.dropIrregular);
        w->dtsMain.setValue(QStringLiteral("Memo"), QString::fromUtf8(c.memo));
        for (int i = 0; i < c.phones.size(); ++i) {
            // A new broadcast already has blank lines, so the numbers are typed into existing rows
            // without appending.
            w->dtsDetail.moveTo(i);
            w->dtsDetail.edit();
            w->dtsDetail.setValue(QStringLiteral("HolderName"), QStringLiteral("收信人%1").arg(i + 1));
            w->dtsDetail.setValue(QStringLiteral("Telephone"), c.phones.at(i));
            w->dtsDetail.post();
        }
        w->bSave->trigger();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(count(db(), QStringLiteral("SMOrderMember WHERE OrderNo='") + w->dtsMain.text(QStringLiteral("OrderNo")) + QLatin1Char('\'')),
                      c.savedLines);
        } else {
            EXPECT_EQ(messages.texts(), QStringList{c.message});
            EXPECT_TRUE(w->bSave->isEnabled());
            // A refused save leaves the window in editing; cancelling lets the next pass start a
            // new broadcast.
            w->bCancel->trigger();
        }
    }
    // Just the last case saved a header; the four refused ones left nothing behind.
    EXPECT_EQ(count(db(), QStringLiteral("SMOrder")), 1);
}

// A scheduled broadcast gives each chosen recipient a send time from the header's schedule, by
// birthday when asked; a time already past refuses the save.
TEST_P(SmsOrderTest, ScheduledRecipientsTakeTheirSendTimeFromTheScheduleOrTheirBirthday)
{
    db().exec(QStringLiteral("INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, Telephone, BirhtDate) "
                             "VALUES ('5', 'HY002', '周六', '13900000005', '1992-02-29')"));
    TfrmSendMsg1 *w = openWindow();
    ASSERT_NE(w, nullptr);
    // One way to derive a send time: cardNo picks the member, and headDay counts the days before
    // the birthday.
    struct Case {
        const char *why;
        bool byBirthday;
        int headDay;
        const char *cardNo;
        QDateTime expected;
    };
    // The date has to lie in the future, and 2099 is not a leap year, which the 29 February case
    // needs.
    const QDateTime schedule(QDate(2099, 5, 1), QTime(9, 30));
    // A fixed date ignores the 3 head days. By birthday, 5 March less 3 days gives 2 March, with
    // the year and the 9:30 taken from the schedule. A birthday on 29 February falls on 28
    // February in 2099.
    const Case cases[] = {
        {"fixed date", false, 3, "1", schedule},
        {"three days before the birthday", true, 3, "1", QDateTime(QDate(2099, 3, 2), QTime(9, 30))},
        {"29 February in a common year", true, 0, "5", QDateTime(QDate(2099, 2, 28), QTime(9, 30))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        w->bAdd->trigger();
        // Chosen before the radio buttons are used, because the birthday choice has to be enabled
        // for a scheduled broadcast.
        w->cmbTypeNo->setCurrentText(QStringLiteral("定时发送"));
        EXPECT_TRUE(w->rbBirthday->isEnabled());
        (c.byBirthday ? w->rbBirthday : w->rbFixDate)->setChecked(true);
        // The header is filled before the recipient is added, because adding the recipient is what
        // works out its send time.
        w->dtsMain.setValue(QStringLiteral("TimingDate"), schedule);
        w->dtsMain.setValue(QStringLiteral("HeadDay"), c.headDay);
        w->dtsMain.setValue(QStringLiteral("Memo"), QStringLiteral("生日快乐"));
        w->dtsDetail.first();
        // The second argument selects the kind of recipient: 1 goes with a QTCards row here, 3
        // with a client in the import test.
        w->AddRecipient(QLatin1String(c.cardNo), 1);
        EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("TimingDate")).toDateTime(), c.expected);
        w->bCancel->trigger();
    }

    // A send time before now refuses the save.
    messages.clear();
    w->bAdd->trigger();
    w->cmbTypeNo->setCurrentText(QStringLiteral("定时发送"));
    w->dtsMain.setValue(QStringLiteral("TimingDate"), QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    w->dtsMain.setValue(QStringLiteral("Memo"), QStringLiteral("过期"));
    w->dtsDetail.first();
    w->AddRecipient(QStringLiteral("1"), 1);
    w->bSave->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("发送时间不得小于当前时间！")});
    // The cases above were cancelled and this save was refused, so no header may exist.
    EXPECT_EQ(count(db(), QStringLiteral("SMOrder")), 0);
}

// "导入" replaces the recipients by the rows with a mobile number of a workbook's first sheet;
// outside editing it refuses.
TEST_P(SmsOrderTest, ImportReplacesTheRecipientsByTheWorkbooksRowsWithANumber)
{
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/recipients.xls");
    Dataset sheet;
    for (const char *title : {"编号", "收信人", "发送日期", "手机号码", "生日"})
        sheet.addField(QString::fromUtf8(title));
    // The middle row has no number and must be left out. The last has no date, so a missing date
    // alone does not exclude a row.
    const QList<QStringList> rows = {
        {QStringLiteral("HY001"), QStringLiteral("李四"), QStringLiteral("2099-01-02 08:00:00"), QStringLiteral("13900000001"), QStringLiteral("1990-03-05")},
        {QStringLiteral("X1"), QStringLiteral("无号码"), QString(), QString(), QString()},
        {QStringLiteral("YG01"), QStringLiteral("王五"), QString(), QStringLiteral("13900000002"), QString()},
    };
    for (const QStringList &r : rows) {
        sheet.append();
        // Empty strings are stored as null, so the workbook gets cells without a value.
        for (int c = 0; c < r.size(); ++c)
            sheet.setValue(sheet.fieldName(c), r.at(c).isEmpty() ? QVariant() : QVariant(r.at(c)));
        sheet.post();
    }
    ExportDatasetToXls(file, true, sheet);
    // Replaces the file dialog by one that answers with the workbook at once. The lambda holds
    // file by reference, so file has to outlive the replacement; the earlier dialog is kept to be
    // put back at the end.
    const core::OpenFileDialog previous = core::setOpenFileDialog([&file](QWidget *, const QString &, const QString &) { return file; });

    TfrmSendMsg1 *w = openWindow();
    ASSERT_NE(w, nullptr);
    auto *import = w->findChild<QToolButton *>(QStringLiteral("btImport"));
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->isVisible());
    messages.clear();
    import->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("非编辑状态，不能导入！")});

    w->bAdd->trigger();
    w->dtsDetail.first();
    // Puts a client on the first line, so the comparison below would show it if the import merely
    // added rows.
    w->AddRecipient(QStringLiteral("3"), 3);  // replaced by the import
    messages.clear();
    import->click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // Collects name and number of the filled lines and passes over the blank ones.
    QStringList names;
    for (int r = 0; r < w->dtsDetail.rowCount(); ++r)
        if (const QString n = w->dtsDetail.value(r, QStringLiteral("HolderName")).toString(); !n.isEmpty())
            names << n + QLatin1Char('/') + w->dtsDetail.value(r, QStringLiteral("Telephone")).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("李四/13900000001"), QStringLiteral("王五/13900000002")}));
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("TimingDate")).toDateTime(), QDateTime(QDate(2099, 1, 2), QTime(8, 0)));
    // Two imported recipients still leave a grid of 30 lines, the rest of them blank.
    EXPECT_EQ(w->dtsDetail.rowCount(), 30);
    // A text is needed here, since an empty one would refuse the save.
    w->dtsMain.setValue(QStringLiteral("Memo"), QStringLiteral("新品到店"));
    w->bSave->trigger();
    EXPECT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // The 28 blank lines are not stored.
    EXPECT_EQ(count(db(), QStringLiteral("SMOrderMember")), 2);
    // The dialog is set outside this window, so it would otherwise carry over into later tests.
    core::setOpenFileDialog(previous);
}

// The picker lists the view's recipients by category, type tree and birthday.
TEST_P(SmsOrderTest, ThePickerFindsRecipientsByCategoryTreeAndBirthday)
{
    TfrmSendMsg1 *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    // A configure step for the picker and the codes it must list, in that order.
    struct Case {
        const char *why;
        std::function<void(TfrmSelectMsg &)> configure;
        QStringList listed;
    };
    // The rows come as member, employee, client, supplier. The supplier is listed even though it
    // has no mobile number, so the picker itself does not filter on that.
    const Case cases[] = {
        {"everybody", [](TfrmSelectMsg &) {}, {QStringLiteral("HY001"), QStringLiteral("YG01"), QStringLiteral("KH01"), QStringLiteral("GYS01")}},
        {"clients and suppliers",
         [](TfrmSelectMsg &p) {
             p.chkClient->setChecked(true);
             p.chkSupplier->setChecked(true);
             p.siobtQuery->click();
         },
         {QStringLiteral("KH01"), QStringLiteral("GYS01")}},
        {"members and employees born in March",
         [](TfrmSelectMsg &p) {
             p.chkMember->setChecked(true);
             p.chkEmployee->setChecked(true);
             p.chkBirthday->setChecked(true);
             // The years do not count: a range in March 2024 finds the member born on 5 March 1990
             // and leaves out the employee born on 20 July 1985.
             p.dtBirthFrom->setDate(QDate(2024, 3, 1));
             p.dtBirthTo->setDate(QDate(2024, 3, 31));
             p.siobtQuery->click();
         },
         {QStringLiteral("HY001")}},
        {"a department of the tree",
         [](TfrmSelectMsg &p) {
             // Index 2 switches the tree to departments, and its first node is the one inserted in
             // SetUp. Clicking the node lists its employee without the query button.
             p.cmbTreeType->setCurrentIndex(2);
             p.TreeClick(p.RootNode()->child(0));
         },
         {QStringLiteral("YG01")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each pick starts on a blank line: the picker searches for the line's code.
        w->dtsDetail.last();
        EXPECT_EQ(pick(*w, c.configure), c.listed);
    }
}

// The two reports list the recipients of unsent and sent broadcasts of the day; a row opens its
// broadcast.
TEST_P(SmsOrderTest, ReportsListUnsentAndSentBroadcastsAndOpenThem)
{
    WriteSmsAccount(db(), {QStringLiteral("shop"), QStringLiteral("p'w"), QStringLiteral("sig")});
    // The report has a row per recipient, so this order number is expected twice and the next one
    // once.
    addBroadcast(QStringLiteral("SM001"), QStringLiteral("hello"), {QStringLiteral("13900000001"), QStringLiteral("13900000002")});
    addBroadcast(QStringLiteral("SM002"), QStringLiteral("bye"), {QStringLiteral("13900000003")});
    // Approves without the window, which moves SM002 from the unsent report to the sent one.
    ApproveSmsOrder(db(), *sms, QStringLiteral("SM002"), QStringLiteral("张三"));
    // Tells the reports where to open a broadcast. The setting is static and would outlast this
    // test's host, so it is cleared at the end.
    core::TfrmRootReport::setDrillDownHost(host.get());
    struct Case {
        const char *command, *form;
        QStringList orders;
    };
    const Case cases[] = {{"N65", "frmQryNotSendMsg", {QStringLiteral("SM001"), QStringLiteral("SM001")}},
                          {"N66", "frmQrySendMsg", {QStringLiteral("SM002")}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        messages.clear();
        ASSERT_TRUE(menu->click(QLatin1String(c.command)));
        coretest::pumpEvents();
        auto *r = qobject_cast<core::TfrmRootReport *>(host->findMdiForm(QLatin1String(c.form)));
        ASSERT_NE(r, nullptr);
        r->suiBtQuery->click();
        QStringList orders;
        for (int i = 0; i < r->dtsReport.rowCount(); ++i)
            orders << r->dtsReport.value(i, QStringLiteral("OrderNo")).toString();
        EXPECT_EQ(orders, c.orders);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        // The broadcast opened is that of the report's current row, so the first row is made
        // current to match the first expected number.
        r->dtsReport.first();
        r->OpenDrillDown(2);
        coretest::pumpEvents();
        auto *doc = qobject_cast<TfrmSendMsg1 *>(host->findMdiForm(QStringLiteral("frmSendMsg1")));
        ASSERT_NE(doc, nullptr);
        // The window from the first pass is not closed in between, so the second pass must find
        // SM002 shown and not the earlier SM001.
        EXPECT_EQ(doc->dtsMain.text(QStringLiteral("OrderNo")), c.orders.first());
    }
    core::TfrmRootReport::setDrillDownHost(nullptr);
}

// The tests above are parameterised and run only for the parameters the suite is instantiated
// with.
TAVRO_INSTANTIATE_ENGINES(SmsOrderTest);

} // namespace

namespace {

// Uses the base fixture as it is, so the recipients inserted by SmsOrderTest do not mix with the
// demo data.
class SmsDemoTest : public linkstest::SmsTest {};

// The demo set's broadcasts open in the window: the sent one approved with its delivery notes, the
// scheduled one still editable.
TEST_P(SmsDemoTest, TheDemoBroadcastsOpenInTheWindow)
{
    db::loadDemoData(db());
    grantModule("980002");
    for (const char *type : {"07", "09"})
        grant("980002", type);
    // The expected state of one demo broadcast; approved decides which of the edit and un-approve
    // buttons must be enabled.
    struct Case {
        const char *number;
        int recipients;
        bool approved;
        const char *firstNote;
    };
    const Case cases[] = {{"1001SM0001", 3, true, "已送达"}, {"1001SM0002", 2, false, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        // Opens the document by form class and number through the registry, without going through
        // the menu.
        auto *w = qobject_cast<TfrmSendMsg1 *>(core::formRegistry().reopen(QStringLiteral("TfrmSendMsg1"), *host, nullptr, QLatin1String(c.number)));
        coretest::pumpEvents();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->dtsMain.text(QStringLiteral("OrderNo")), QLatin1String(c.number));
        int named = 0;
        // Counts the lines with a name, because the row count would include blank lines.
        for (int r = 0; r < w->dtsDetail.rowCount(); ++r)
            named += !w->dtsDetail.value(r, QStringLiteral("HolderName")).toString().isEmpty();
        EXPECT_EQ(named, c.recipients);
        // The scheduled broadcast has no delivery note yet, so its first line must give an empty
        // text.
        EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("SendType")).toString(), QString::fromUtf8(c.firstNote));
        EXPECT_EQ(w->bEdit->isEnabled(), !c.approved);
        EXPECT_EQ(w->bUnCheck->isEnabled(), c.approved);
        // Closes the window and lets the events run, so the next number does not meet the window
        // of this one.
        core::CloseForm(w);
        coretest::pumpEvents();
    }
    // Checked once after the loop, so it covers opening and closing both broadcasts.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TAVRO_INSTANTIATE_ENGINES(SmsDemoTest);

} // namespace
