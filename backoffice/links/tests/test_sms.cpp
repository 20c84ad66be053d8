/*
 * Checks how a broadcast gets from a document into the gateway's queue, and how the gateway
 * account is set up. Two databases take part over separate connections: db() holds the document
 * with its CheckFlag, sms holds the queue SMSent and the balance in SMUser. Approval has to change
 * both, so several tests make one side fail, or let two workstations meet, and then compare the
 * flag with the number of queued parts. Before approving, a test stores the account, adds the
 * broadcast and opens the gateway connection.
 */
#include "smsfixture.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/config.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/links/registerforms.h"
#include "tavro/links/sms.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/scrambler.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::links;

TEST(SmsParts, LongTextsAreSplitAndTheSignatureEndsTheLastPart)
{
    // The last field has an underscore because signed is a keyword.
    struct Case {
        int textLength;
        QString sign;
        QList<int> partLengths;
        bool signed_;
    };
    // A part holds 65 characters of text, and the signature adds its length plus 2 for the
    // brackets. With 100 characters the last part has 35 + 7 = 42 and is signed. With 130 the last
    // part is full, and 65 + 7 = 72 is too long, as is 60 + 12 = 72 in the first case; the
    // signature is then left out rather than sent in a part of its own. An empty text gives no
    // part at all, not one with a bare signature.
    const Case cases[] = {
        {60, QStringLiteral("0123456789"), {60}, false},
        {100, QStringLiteral("abcde"), {65, 35 + 7}, true},
        {130, QStringLiteral("abcde"), {65, 65}, false},
        {50, QStringLiteral("abcde"), {50 + 7}, true},
        {0, QStringLiteral("abcde"), {}, false},
    };
    for (const Case &c : cases) {
        QString text;
        // Neighbouring characters differ, so that a character lost or swapped at the cut shows up
        // in the joined text.
        for (int i = 0; i < c.textLength; ++i)
            text += QChar(u'甲' + i % 10);
        const QStringList parts = SplitSmsText(text, c.sign);
        ASSERT_EQ(parts.size(), c.partLengths.size()) << c.textLength;
        for (int i = 0; i < parts.size(); ++i)
            EXPECT_EQ(parts.at(i).size(), c.partLengths.at(i)) << c.textLength << " part " << i;
        if (!parts.isEmpty()) {
            EXPECT_EQ(parts.last().endsWith(QLatin1Char('[') + c.sign + QLatin1Char(']')), c.signed_) << c.textLength;
            // Splitting may add the signature but must not lose text: joined again and without it,
            // the parts give the input.
            EXPECT_EQ(QStringList(parts).join(QString()).remove(QLatin1Char('[') + c.sign + QLatin1Char(']')), text);
        }
    }
}

TEST(SmsParts, BalanceCoversByPrepaidMessagesOrElseByMoney)
{
    struct Case {
        double quantity, price, amount;
        int needed;
        bool covered;
    };
    // Ten messages are needed in the first three cases. Ten prepaid ones are enough without money;
    // with nine, the money has to pay for all ten, 10 x 0.1 = 1, so 0.9 falls short although nine
    // prepaid messages are left. The two are not added up. Needing nothing is covered even at a
    // price of 0.
    const Case cases[] = {{10, 0.1, 0, 10, true}, {9, 0.1, 1, 10, true}, {9, 0.1, 0.9, 10, false}, {0, 0, 0, 0, true}};
    for (const Case &c : cases)
        EXPECT_EQ(SmsBalanceCovers({true, c.amount, c.price, c.quantity}, c.needed), c.covered) << c.quantity << " " << c.amount;
}

namespace {

using linkstest::SmsTest;

TEST_P(SmsTest, ApprovalQueuesEveryPartOfEveryRecipientOnce)
{
    WriteSmsAccount(db(), {QStringLiteral("shop"), QStringLiteral("p'w"), QStringLiteral("甲乙丙丁戊")});
    // Four characters replace four, so the length stays 100 and the text splits into 65 and 35 + 7
    // = 42. The quotes here and in the password have to survive the way into the database.
    const QString text = QString(100, QLatin1Char('x')).replace(0, 4, QStringLiteral("O'K "));
    // The second recipient has no phone and gets nothing, but keeps its line number. That leaves 2
    // recipients x 2 parts = 4 rows, with the line numbers 1 and 3.
    addBroadcast(QStringLiteral("SM001"), text, {QStringLiteral("13900000001"), QString(), QStringLiteral("13900000003")});
    ASSERT_TRUE(OpenCentralSmsDb(*sms));
    ApproveSmsOrder(db(), *sms, QStringLiteral("SM001"), QStringLiteral("张三"));
    EXPECT_EQ(checkFlag(QStringLiteral("SM001")), 1);
    const Dataset rows = sms->query(QStringLiteral("SELECT SendPhone, MSG, DingShi, Status, SerailNo, UserName FROM SMSent ORDER BY SerailNo, MSG"));
    ASSERT_EQ(rows.rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        const QString msg = rows.value(r, QStringLiteral("MSG")).toString();
        // The parts of a recipient are told apart by length, not by position, since how the
        // databases sort the two texts does not matter here.
        EXPECT_TRUE(msg.size() == 65 ? msg == text.left(65) : msg == text.mid(65) + QStringLiteral("[甲乙丙丁戊]")) << qPrintable(msg);
        EXPECT_EQ(rows.value(r, QStringLiteral("SerailNo")).toInt(), r < 2 ? 1 : 3);
        EXPECT_EQ(rows.value(r, QStringLiteral("UserName")).toString(), QStringLiteral("shop"));
        EXPECT_EQ(rows.value(r, QStringLiteral("DingShi")).toInt(), 0);
    }

    struct Refusal {
        const char *why;
        std::function<void()> arrange;
        QString order;
        QString message;
    };
    addBroadcast(QStringLiteral("SM002"), QStringLiteral("hello"), {QStringLiteral("13900000009")});
    // What a case arranges stays in force for the next, so the order counts: by the last one the
    // balance is spent as well, and the missing account has to be reported first.
    const Refusal refusals[] = {
        {"approved already", [] {}, QStringLiteral("SM001"), QStringLiteral("该单已审核，不能再次审核。")},
        {"no such document", [] {}, QStringLiteral("NOPE"), QStringLiteral("空单不能审核！")},
        {"balance spent", [&] { sms->exec(QStringLiteral("UPDATE SMUser SET Quantity=0, Amount=0")); }, QStringLiteral("SM002"),
         QStringLiteral("余额不足，请及时充值！。")},
        {"no account", [&] { db().exec(QStringLiteral("DELETE FROM SMSet")); }, QStringLiteral("SM002"), QStringLiteral("请先设置用户名与帐户。")},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.why);
        r.arrange();
        try {
            ApproveSmsOrder(db(), *sms, r.order, QStringLiteral("张三"));
            ADD_FAILURE() << "approved";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), r.message);
        }
        // No refusal may touch the queue: it keeps the four parts of SM001, and SM002 stays
        // unapproved.
        EXPECT_EQ(queued(), 4);
        EXPECT_EQ(checkFlag(QStringLiteral("SM002")), 0);
    }

    // The gateway's notes come back to the lines; un-approving leaves the queue alone.
    sms->exec(QStringLiteral("UPDATE SMSent SET Status=2, memo='已送达' WHERE SerailNo=3"));
    // Copies the gateway's answer to the recipient's line: the memo goes to SendType and the
    // status, here 2, to ISSucess.
    RefreshSmsStatus(db(), *sms, QStringLiteral("shop"), QStringLiteral("SM001"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SendType FROM SMOrderMember WHERE OrderNo='SM001' AND SerialNo=3")).toString(), QStringLiteral("已送达"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ISSucess FROM SMOrderMember WHERE OrderNo='SM001' AND SerialNo=3")).toInt(), 2);
    UnapproveSmsOrder(db(), QStringLiteral("SM001"));
    EXPECT_EQ(checkFlag(QStringLiteral("SM001")), 0);
    EXPECT_EQ(queued(), 4);
}

TEST_P(SmsTest, AFailedQueueingLeavesTheDocumentUnapprovedAndNothingQueued)
{
    WriteSmsAccount(db(), {QStringLiteral("shop"), QStringLiteral("p'w"), QStringLiteral("sig")});
    // The length matters: 100 characters make two parts for each recipient, so the second part
    // breaks the unique index below when the first is already inserted. That first row has to be
    // rolled back too.
    addBroadcast(QStringLiteral("SM001"), QString(100, QLatin1Char('y')), {QStringLiteral("13900000001"), QStringLiteral("13900000002")});
    // The gateway refuses a second part for a recipient half-way through.
    sms->exec(QStringLiteral("CREATE UNIQUE INDEX IX_SMSent_Line ON SMSent (OrderNo, SerailNo)"));
    ASSERT_TRUE(OpenCentralSmsDb(*sms));
    try {
        ApproveSmsOrder(db(), *sms, QStringLiteral("SM001"), QStringLiteral("张三"));
        ADD_FAILURE() << "approved";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("发送信息失败，可能网络连接异常！。"));
    }
    EXPECT_EQ(checkFlag(QStringLiteral("SM001")), 0);
    EXPECT_EQ(queued(), 0);
    EXPECT_FALSE(db().inTransaction());
}

// A gateway commit that failed after the stamp, with the stamp then lost on the account side,
// leaves a broadcast approved with nothing queued: the next approval queues it, once.
TEST_P(SmsTest, ABroadcastLeftApprovedWithNothingQueuedIsQueuedByTheNextApprovalOnce)
{
    WriteSmsAccount(db(), {QStringLiteral("shop"), QStringLiteral("p'w"), QStringLiteral("sig")});
    addBroadcast(QStringLiteral("SM001"), QString(100, QLatin1Char('y')), {QStringLiteral("13900000001"), QStringLiteral("13900000002")});
    // Sets up the state by hand, under another name, so that the later check of CheckMan shows
    // whether the approval stamped the document anew.
    db().exec(QStringLiteral("UPDATE SMOrder SET CheckFlag=1, CheckMan='李四', CheckDate=GetDate() WHERE OrderNo='SM001'"));
    ASSERT_TRUE(OpenCentralSmsDb(*sms));
    // Gives the text of the refusal, or an empty string when the approval went through.
    const auto approve = [&]() -> QString {
        try {
            ApproveSmsOrder(db(), *sms, QStringLiteral("SM001"), QStringLiteral("张三"));
            return {};
        } catch (const UserError &e) {
            return e.text();
        }
    };
    // A gateway refusing again keeps it approved with nothing queued, to be tried once more.
    sms->exec(QStringLiteral("CREATE UNIQUE INDEX IX_SMSent_Line ON SMSent (OrderNo, SerailNo)"));
    // Unlike a document that was not approved before, this one keeps its flag after the failure,
    // since that was its state when the approval began.
    EXPECT_EQ(approve(), QStringLiteral("发送信息失败，可能网络连接异常！。"));
    EXPECT_EQ(checkFlag(QStringLiteral("SM001")), 1);
    EXPECT_EQ(queued(), 0);
    sms->exec(QStringLiteral("DROP INDEX IX_SMSent_Line"));

    EXPECT_EQ(approve(), QString());
    EXPECT_EQ(checkFlag(QStringLiteral("SM001")), 1);
    EXPECT_EQ(queued(QStringLiteral("OrderNo='SM001'")), 4);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckMan FROM SMOrder WHERE OrderNo='SM001'")).toString(), QStringLiteral("张三"));
    // Once queued, it is approved for good, from this workstation and from another.
    EXPECT_EQ(approve(), QStringLiteral("该单已审核，不能再次审核。"));
    // Only the gateway connection is a second one; the account database is reached through the
    // same db() as before.
    Connection other;
    ASSERT_TRUE(OpenCentralSmsDb(other));
    try {
        ApproveSmsOrder(db(), other, QStringLiteral("SM001"), QStringLiteral("王五"));
        ADD_FAILURE() << "queued twice";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("该单已审核，不能再次审核。"));
    }
    EXPECT_EQ(queued(), 4);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_FALSE(sms->inTransaction());
}

// Whichever statement of the account database fails, with the gateway taking the parts or
// refusing them, a broadcast ends approved with every part queued or unapproved with none.
TEST_P(SmsTest, ApprovalAndQueueingNeverHalfHappen)
{
    WriteSmsAccount(db(), {QStringLiteral("shop"), QStringLiteral("p'w"), QStringLiteral("sig")});
    addBroadcast(QStringLiteral("SM001"), QString(100, QLatin1Char('y')), {QStringLiteral("13900000001"), QStringLiteral("13900000002")});
    ASSERT_TRUE(OpenCentralSmsDb(*sms));
    // The accepting gateway has to come first, because the index that makes it refuse is not
    // dropped again.
    for (const bool gatewayRefuses : {false, true}) {
        if (gatewayRefuses)
            sms->exec(QStringLiteral("CREATE UNIQUE INDEX IX_SMSent_Line ON SMSent (OrderNo, SerailNo)"));
        int approved = 0;
        // Lets the first statement fail, then the second, and so on. Once n lies past the last
        // statement nothing fails any more and the approval runs through.
        for (int n = 1; n <= 15; ++n) {
            SCOPED_TRACE(testing::Message() << (gatewayRefuses ? "gateway refuses, " : "") << "account statement " << n << " fails");
            db().failStatementAt(n);
            try {
                // An error is allowed to come out or not; only the state left behind is judged.
                ApproveSmsOrder(db(), *sms, QStringLiteral("SM001"), QStringLiteral("张三"));
            } catch (const std::exception &) {
            }
            // Switched off before the flag is read, or the failure could hit the test's own query.
            db().failStatementAt(0);
            const int flag = checkFlag(QStringLiteral("SM001")), parts = queued();
            EXPECT_TRUE((flag == 1 && parts == 4) || (flag == 0 && parts == 0)) << flag << " with " << parts << " parts";
            approved += flag;
            // Puts the document and the queue back, so that each round starts unapproved with
            // nothing queued.
            db().exec(QStringLiteral("UPDATE SMOrder SET CheckFlag=0, CheckMan=NULL, CheckDate=NULL"));
            sms->exec(QStringLiteral("DELETE FROM SMSent"));
        }
        // Keeps the rounds from passing for nothing: with a willing gateway at least one has to
        // end approved, with a refusing one none.
        EXPECT_EQ(approved > 0, !gatewayRefuses);
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_FALSE(sms->inTransaction());
}

// A second workstation approves while the first one's parts wait in the gateway's commit, after its
// stamp: it waits for the first to finish and queues nothing.
TEST_P(SmsTest, ASecondApprovalDuringTheFirstOnesGatewayCommitQueuesNothing)
{
    WriteSmsAccount(db(), {QStringLiteral("shop"), QStringLiteral("p'w"), QStringLiteral("sig")});
    // The short text makes one part for each recipient, so 3 queued parts mean one approval and 6
    // would mean two.
    addBroadcast(QStringLiteral("SM001"), QStringLiteral("hello"), {QStringLiteral("13900000001"), QStringLiteral("13900000002"), QStringLiteral("13900000003")});
    test::CommitGate gate(engine(), *sms, QStringLiteral("SMSent"));
    // Shut before the first thread starts, so its gateway commit cannot slip through.
    gate.shut();
    // done is atomic because the test watches it while the thread runs. refusal is a plain string
    // and may be read only after the join.
    struct Workstation {
        std::thread thread;
        std::atomic<bool> done{false};
        QString refusal;
    };
    const auto approve = [&](Workstation &w, const QString &checkMan, const std::function<void(Connection &)> &onGateway) {
        // The thread outlives this call, so the name and the callback are copied into it. The
        // workstation is held by reference and has to stay alive until its thread is joined.
        w.thread = std::thread([&, checkMan, onGateway] {
            // Each workstation opens its own pair of connections within its thread, so that the
            // two meet in the database and not in a shared connection.
            Connection account, gateway;
            account.open(test::paramsFor(engine(), dbName));
            gateway.open(test::paramsFor(engine(), smsDb));
            onGateway(gateway);
            try {
                ApproveSmsOrder(account, gateway, QStringLiteral("SM001"), checkMan);
            } catch (const UserError &e) {
                w.refusal = e.text();
            }
            // Set after a refusal too, so that the waits below can notice a workstation that
            // finished without ever reaching the point they wait for.
            w.done = true;
        });
    };
    Workstation first, second;
    approve(first, QStringLiteral("张三"), [&](Connection &c) { gate.hold(c); });
    // An EXPECT on purpose: an ASSERT would leave the test with a running thread, and destroying a
    // thread that was not joined ends the program.
    EXPECT_TRUE(gate.awaitReached(first.done)) << "the first approval must reach its gateway commit";
    // Read over a third connection while the gateway's commit is still held, which shows that the
    // stamp is committed first.
    EXPECT_EQ(checkFlag(QStringLiteral("SM001")), 1);
    test::LockWaitWatch watch(engine());
    approve(second, QStringLiteral("李四"), [&](Connection &c) { watch.watch(c); });
    EXPECT_TRUE(watch.awaitWaiting(*sms, second.done)) << "the second approval must wait for the first";
    // Has to come before the joins, since the first thread waits at the gate and the second waits
    // for the first.
    gate.open();
    first.thread.join();
    second.thread.join();
    EXPECT_EQ(first.refusal, QString());
    EXPECT_EQ(second.refusal, QStringLiteral("该单已审核，不能再次审核。"));
    EXPECT_EQ(queued(), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckMan FROM SMOrder WHERE OrderNo='SM001'")).toString(), QStringLiteral("张三"));
}

TEST_P(SmsTest, SettingsLogInToTheGatewayBeforeTheyAreStored)
{
    grantModule("980001");
    struct Step {
        const char *sign, *user, *password;
        bool gatewayDown;
        QString message;
    };
    // One case for each way a save can be turned down: an empty signature, a wrong password, and a
    // gateway that cannot be reached. In each the dialog stays open and SMSet stays empty.
    const Step steps[] = {
        {"", "shop", "p'w", false, QStringLiteral("短信签名不能为空！")},
        {"签名", "shop", "wrong", false, QStringLiteral("登陆失败，请确认用户名和密码！")},
        {"签名", "shop", "p'w", true, QStringLiteral("保存失败，原因：无法连接短信服务器！")},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.message.toStdString());
        serve(s.gatewayDown);
        messages.clear();
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            form->findChild<QLineEdit *>(QStringLiteral("edtSign"))->setText(QString::fromUtf8(s.sign));
            form->findChild<QLineEdit *>(QStringLiteral("edtCmpName"))->setText(QString::fromUtf8(s.user));
            form->findChild<QLineEdit *>(QStringLiteral("edtCmpPassword"))->setText(QString::fromUtf8(s.password));
            form->findChild<QPushButton *>(QStringLiteral("suiBtSave"))->click();
            EXPECT_TRUE(form->isVisible());
            form->findChild<QPushButton *>(QStringLiteral("suibtCancel"))->click();
            return 0;
        });
        ASSERT_TRUE(menu->click(QStringLiteral("N63")));
        coretest::pumpEvents();
        EXPECT_EQ(messages.texts(), QStringList{s.message});
        EXPECT_EQ(count(db(), QStringLiteral("SMSet")), 0);
    }
    // The last step left the gateway down, so it has to be brought back before the save that is
    // meant to succeed.
    serve(false);
    core::ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        coretest::pumpEvents();
        form->findChild<QLineEdit *>(QStringLiteral("edtSign"))->setText(QStringLiteral("签名"));
        form->findChild<QLineEdit *>(QStringLiteral("edtCmpName"))->setText(QStringLiteral("shop"));
        form->findChild<QLineEdit *>(QStringLiteral("edtCmpPassword"))->setText(QStringLiteral("p'w"));
        form->findChild<QPushButton *>(QStringLiteral("suiBtSave"))->click();
        return 0;
    });
    ASSERT_TRUE(menu->click(QStringLiteral("N63")));
    coretest::pumpEvents();
    const Dataset row = db().query(QStringLiteral("SELECT CmpName, CmpPassword, Sign FROM SMSet"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.text(QStringLiteral("Sign")), QStringLiteral("签名"));
    // The password must not be stored as typed, yet ReadSmsAccount has to give it back unchanged,
    // with its quote.
    EXPECT_NE(row.text(QStringLiteral("CmpPassword")), QStringLiteral("p'w"));
    EXPECT_EQ(ReadSmsAccount(db()).password, QStringLiteral("p'w"));
}

TAVRO_INSTANTIATE_ENGINES(SmsTest);

} // namespace
