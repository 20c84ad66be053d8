/*
 * Checks two things that run behind the forms: the office message pop-ups and the handling of
 * errors that no form caught. The pop-up tests set Desktop by hand and call slideTick themselves,
 * so neither the real screen nor the clock decides the result. The poll tests write rows to
 * FZOAInfo, poll, and then compare both the windows and the flags left in the table. The recovery
 * tests register a scratch connection, damage it or leave it whole, pass an error to the handler,
 * and read the outcome from the recorded messages, the quit counter and the connection. The
 * quitter, the recovery connection and the error handler are process-wide, so whatever a test
 * replaces has to be put back before the next one.
 */
#include "coretestsupport.h"

#include "tavro/core/oapoll.h"
#include "tavro/core/recovery.h"
#include "tavro/widgets/guard.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace tavro;
using namespace tavro::core;

namespace {

// ---------------------------------------------------------------- the pop-up

TEST(OfficeMessagePopup, LabelsAndPlacementBelowTheDesktop)
{
    QWidget owner;
    // Created on the heap with an owner: the window deletes itself when closed, and otherwise goes
    // with the owner at the end of the test.
    auto *popup = new TfrmOARec(&owner);
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("OA接收"));
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(popup->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(popup->testAttribute(Qt::WA_DeleteOnClose));
    for (const char *name : {"SendOperator", "lblSubject", "lblSendTime", "ReceiveMsg"})
        EXPECT_NE(popup->findChild<QWidget *>(QLatin1String(name)), nullptr) << name;

    popup->setMessage(QStringLiteral("张三"), QStringLiteral("盘点"), QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)),
                      QStringLiteral("今晚盘点"));
    EXPECT_EQ(popup->SendOperator->text(), QStringLiteral("张三"));
    EXPECT_EQ(popup->lblSubject->text(), QStringLiteral("盘点"));
    EXPECT_EQ(popup->lblSendTime->text(), QStringLiteral("2024-03-05 08:09:10"));
    EXPECT_EQ(popup->ReceiveMsg->toPlainText(), QStringLiteral("今晚盘点"));
    EXPECT_TRUE(popup->ReceiveMsg->isReadOnly());

    // Desktop is overwritten so that the expected place does not depend on the screen the test
    // runs on. With 1024 x 768 the window goes to x = 1024 - 310 = 714 and y = 768, the first
    // pixel row below the desktop.
    popup->Desktop = QRect(0, 0, 1024, 768);
    popup->placeBelowDesktop();
    EXPECT_EQ(popup->frameGeometry().topLeft(), QPoint(1024 - 310, 768));
}

// One desktop and the slide expected on it. Where expectedTop is -1, expectedSteps is not compared
// either.
struct SlideCase {
    QRect desktop;
    int expectedTop;   // -1: only "in view and at or above the stop line"
    int expectedSteps;
};

TEST(OfficeMessagePopup, SlidesUpInStepsUntilFullyInView)
{
    // The start is always desktop y plus height. The first case moves 768 - 468 = 300 pixels in 5
    // steps, so 60 a step; the last starts at 40 + 984 = 1024 and moves 540 pixels in 9 steps to
    // 484.
    const SlideCase cases[] = {
        // the documented case: five steps from 768 to 468
        {QRect(0, 0, 1024, 768), 468, 5},
        // a desktop too low for the stop line alone: the window goes on until it is fully in view
        {QRect(0, 0, 800, 600), -1, -1},
        // a desktop that does not start at 0
        {QRect(0, 40, 1280, 984), 484, 9},
    };
    for (const SlideCase &c : cases) {
        SCOPED_TRACE(c.desktop.height());
        // A pop-up on the stack works here only because it is never closed: with WA_DeleteOnClose
        // set, closing it would make Qt delete an object it must not free.
        TfrmOARec popup;
        popup.Desktop = c.desktop;
        popup.placeBelowDesktop();
        popup.show();
        EXPECT_TRUE(popup.Timer1->isActive());
        EXPECT_EQ(popup.Timer1->interval(), 150);
        const int start = popup.frameGeometry().top();
        int steps = 0;
        // No event loop runs, so the 150 ms timer does not fire by itself and each tick is called
        // directly. The limit of 100 ends the loop if the timer never stops. Only ticks that move
        // the window are counted, since the one that stops the timer may leave it in place.
        while (popup.Timer1->isActive() && steps < 100) {
            const int before = popup.frameGeometry().top();
            popup.slideTick();
            if (popup.frameGeometry().top() != before)
                ++steps;
        }
        const QRect frame = popup.frameGeometry();
        EXPECT_FALSE(popup.Timer1->isActive());
        EXPECT_LE(frame.top(), TfrmOARec::SlideStopTop);
        // QRect::bottom() is top + height - 1, so on the first desktop the last row of the frame
        // may be 767 but not 768.
        EXPECT_LE(frame.bottom(), c.desktop.bottom());
        EXPECT_GE(frame.top(), c.desktop.top());
        EXPECT_EQ((start - frame.top()) % TfrmOARec::SlideStep, 0);
        // one step less would not have been enough
        const int oneLess = frame.top() + TfrmOARec::SlideStep;
        // Proves that the slide stops at the first position that meets both conditions. One step
        // lower, 468 + 60 = 528 in the first case, must still break the stop line or hang over the
        // lower edge.
        EXPECT_TRUE(oneLess > TfrmOARec::SlideStopTop || oneLess + frame.height() - 1 > c.desktop.bottom());
        if (c.expectedTop >= 0) {
            EXPECT_EQ(frame.top(), c.expectedTop);
            EXPECT_EQ(steps, c.expectedSteps);
        }
    }
}

// ---------------------------------------------------------------- the poll

class OfficeMessagePollTest : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        coretest::SessionTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be tested
        // here before the database is used.
        if (IsSkipped())
            return;
        // Senders for the messages below. No user 999 is added, which gives the poll a sender it
        // cannot resolve.
        db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES ('002', 'zs', '张三')"));
        db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES ('003', 'ls', '李四')"));
    }

    // Adds one message with a fixed send time and a text derived from its subject. The flag
    // defaults to 0, unread; an empty QVariant stores NULL. ReceiveTime is left out, so a value
    // found there later comes from the poll.
    void send(const QString &from, const QString &to, const QString &subject, const QVariant &flag = 0)
    {
        db().exec(QStringLiteral("INSERT INTO FZOAInfo (SendOperaterID, ReceiveOperaterID, SendTime, SendSubject, SendMsg, Flag) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  Params{from, to, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), subject, subject + QStringLiteral("内容"), flag});
    }

    QStringList subjects(const QList<TfrmOARec *> &popups)
    {
        QStringList list;
        for (TfrmOARec *p : popups)
            list << p->lblSubject->text();
        return list;
    }

    // Parent of the polled pop-ups, which are destroyed together with it when the fixture goes.
    QWidget owner;
};

TEST_P(OfficeMessagePollTest, ShowsEachUnreadMessageOnceAndMarksIt)
{
    // Of the six rows only the first three may pop up: the fourth is already read, the fifth is
    // for 002, and the sixth is for a receiver whose number ends in a quote.
    send(QStringLiteral("002"), QStringLiteral("001"), QStringLiteral("甲"));
    send(QStringLiteral("002"), QStringLiteral("001"), QStringLiteral("乙"), QVariant());      // empty flag: unread
    send(QStringLiteral("999"), QStringLiteral("001"), QStringLiteral("丙"));                  // sender unknown
    send(QStringLiteral("003"), QStringLiteral("001"), QStringLiteral("已读"), 1);
    send(QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("别人的"));
    send(QStringLiteral("002"), QStringLiteral("001'"), QStringLiteral("引号"));                 // bound, not spliced

    // One second of slack, so that a ReceiveTime stored without fractions of a second does not
    // look older than the start of the poll.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QList<TfrmOARec *> popups = PollOfficeMessages(&owner, db(), QStringLiteral("001"));
    ASSERT_EQ(popups.size(), 3);
    EXPECT_EQ(subjects(popups), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    EXPECT_EQ(popups[0]->SendOperator->text(), QStringLiteral("张三"));
    EXPECT_EQ(popups[0]->lblSendTime->text(), QStringLiteral("2024-05-06 07:08:09"));
    EXPECT_EQ(popups[0]->ReceiveMsg->toPlainText(), QStringLiteral("甲内容"));
    // An unknown sender leaves the name empty but must not drop the message, as a plain inner join
    // on the users would.
    EXPECT_EQ(popups[2]->SendOperator->text(), QString());
    for (TfrmOARec *p : popups) {
        EXPECT_EQ(p->parentWidget(), &owner);
        EXPECT_TRUE(p->isVisible());
        // The windows are still parked below the desktop: the poll shows them, and the slide needs
        // timer events that have not been processed yet.
        EXPECT_EQ(p->frameGeometry().top(), p->Desktop.y() + p->Desktop.height());
        EXPECT_EQ(p->frameGeometry().left(), p->Desktop.x() + p->Desktop.width() - 310);
    }

    Dataset rows = db().query(QStringLiteral("SELECT SendSubject, Flag, ReceiveTime FROM FZOAInfo WHERE ReceiveOperaterID = '001' "
                                             "AND SendSubject <> '已读' ORDER BY OAID"));
    ASSERT_EQ(rows.rowCount(), 3);
    for (rows.first(); !rows.eof(); rows.next()) {
        EXPECT_EQ(rows.toInt(QStringLiteral("Flag")), 1);
        EXPECT_GE(rows.toDateTime(QStringLiteral("ReceiveTime")), before);
    }
    EXPECT_TRUE(PollOfficeMessages(&owner, db(), QStringLiteral("001")).isEmpty());
    // The two rows still unread are the one for 002 and the one for the quoted receiver. COALESCE
    // counts a NULL flag as unread too, so a NULL row skipped by the poll would raise the number.
    EXPECT_EQ(count(db(), QStringLiteral("FZOAInfo WHERE COALESCE(Flag, 0) = 0")), 2);
}

TEST_P(OfficeMessagePollTest, MessageTakenByAnotherWorkstationDoesNotPopUpAgain)
{
    send(QStringLiteral("002"), QStringLiteral("001"), QStringLiteral("甲"));
    ASSERT_EQ(PollOfficeMessages(&owner, db(), QStringLiteral("001")).size(), 1);
    // The same operator logged in elsewhere polls the same database: nothing is left for it.
    auto second = openSecond();
    EXPECT_TRUE(PollOfficeMessages(&owner, *second, QStringLiteral("001")).isEmpty());
}

TEST_P(OfficeMessagePollTest, ErrorsReachTheCallerAndShowNothing)
{
    // Without the table the poll's query fails. The poll must let the DbError through and leave no
    // half-made window under the owner.
    db().exec(QStringLiteral("DROP TABLE FZOAInfo"));
    EXPECT_THROW(PollOfficeMessages(&owner, db(), QStringLiteral("001")), DbError);
    EXPECT_TRUE(owner.findChildren<TfrmOARec *>().isEmpty());
}

TAVRO_INSTANTIATE_ENGINES(OfficeMessagePollTest);

// ---------------------------------------------------------------- errors that no form handled

class RecoveryTest : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        coretest::SessionTest::SetUp();
        if (IsSkipped())
            return;
        // The quit request outlives a single test, and once set it silences later errors, so each
        // test starts by clearing it.
        resetApplicationQuitRequest();
        // The counter stands in for the real quitter, which would end the test run. The replaced
        // one is kept for TearDown.
        m_previous = setApplicationQuitter([this] { ++quits; });
    }
    void TearDown() override
    {
        // After a skip m_previous was never filled, and restoring it would install an empty
        // quitter. The recovery connection is cleared here because scratch is destroyed with the
        // fixture, and the global pointer would otherwise dangle.
        if (!IsSkipped()) {
            setApplicationQuitter(m_previous);
            setRecoveryConnection(nullptr);
            resetApplicationQuitRequest();
        }
        coretest::SessionTest::TearDown();
    }

    // A connection of the test's own on a database of its own, which the test may take away.
    Connection &watchedScratch()
    {
        // The database is created through conn, which stays usable when the scratch connection is
        // broken. Probe gives the tests something to query, so they can tell that a reopened
        // connection is back on this database. The fixture keeps ownership; the recovery only gets
        // a pointer.
        const QString name = scratchDatabaseName();
        conn->createDatabase(name);
        scratch = std::make_unique<Connection>();
        scratch->open(test::paramsFor(engine(), name));
        scratch->exec(QStringLiteral("CREATE TABLE Probe (No INTEGER)"));
        setRecoveryConnection(scratch.get());
        scratchName = name;
        return *scratch;
    }

    std::unique_ptr<Connection> scratch;
    QString scratchName;
    int quits = 0;

private:
    ApplicationQuitter m_previous;
};

TEST_P(RecoveryTest, ErrorsOnAnAnsweringConnectionAreShownNotDropped)
{
    Connection &c = watchedScratch();
    // Three routes lead to a message: a standard exception, a DbError of the default kind, and
    // something that is no exception object. For the last only a non-empty text is required.
    ApplicationEvents1Exception(std::runtime_error("磁盘已满"));
    ApplicationEvents1Exception(DbError(QStringLiteral("保存失败，已存在相同编号")));
    ApplicationEvents1UnknownException();
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("磁盘已满"));
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("保存失败，已存在相同编号"));
    EXPECT_FALSE(messages.shown[2].text.isEmpty());
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("错误！"));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.currentDatabase(), scratchName);
}

TEST_P(RecoveryTest, LostConnectionIsReopenedOnceOnItsDatabase)
{
    Connection &c = watchedScratch();
    // Closes the handle underneath without going through Connection, so its parameters stay
    // available for the reopening.
    c.db().close();   // the server went away under the connection
    ASSERT_FALSE(c.ping());
    ApplicationEvents1Exception(DbError(QStringLiteral("连接中断"), DbError::Kind::Connection));
    EXPECT_TRUE(c.ping());
    EXPECT_EQ(c.currentDatabase(), scratchName);
    EXPECT_EQ(c.params().connectTimeoutSec, 15);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM Probe")).toInt(), 0);
    // The operation failed all the same: the user is told the connection was lost and repeats it.
    EXPECT_EQ(messages.texts(), QStringList{ReconnectedMessage});
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(ApplicationQuitRequested());
}

TEST_P(RecoveryTest, ConnectionThatCannotBeReopenedEndsTheProgram)
{
    Connection &c = watchedScratch();
    // The handle is closed first so that this connection does not hold the database while conn
    // drops it.
    c.db().close();
    conn->dropDatabase(scratchName);   // nothing to come back to
    ApplicationEvents1Exception(DbError(QStringLiteral("连接中断"), DbError::Kind::Connection));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("无法连接到服务器！ 系统将退出。"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("提示"));
    EXPECT_EQ(messages.last().icon, QMessageBox::Critical);
    EXPECT_EQ(quits, 1);
    // The request stays set, and the next lost-connection error finds it: the message count and
    // the quit count both remain at 1.
    EXPECT_TRUE(ApplicationQuitRequested());
    // Errors on the way out change nothing.
    ApplicationEvents1Exception(DbError(QStringLiteral("连接中断"), DbError::Kind::Connection));
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(quits, 1);
}

TEST_P(RecoveryTest, ConnectionInsideAnOperationsTransactionIsLeftToIt)
{
    // An error from an event handled while an operation waits in a dialog with its transaction
    // open: the transaction and the connection stay as they are.
    Connection &c = watchedScratch();
    c.begin();
    c.exec(QStringLiteral("INSERT INTO Probe (No) VALUES (1)"));
    ApplicationEvents1Exception(DbError(QStringLiteral("违反约束")));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("违反约束")});
    ASSERT_TRUE(c.inTransaction());
    c.commit();
    // The row counts as 1 only if the handler neither rolled back nor reopened the connection;
    // either would have lost the uncommitted insert.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM Probe")).toInt(), 1);
    EXPECT_EQ(quits, 0);
}

TEST_P(RecoveryTest, DispatchHandsThrownErrorsToTheHandler)
{
    watchedScratch();
    // The result of the callable is passed through, and false is returned when it throws. The
    // thrown 42 is not a std::exception, so it must take the route for unknown errors, giving the
    // second message.
    EXPECT_TRUE(DispatchGuarded([] { return true; }));
    EXPECT_FALSE(DispatchGuarded([]() -> bool { throw DbError(QStringLiteral("查询失败")); }));
    EXPECT_FALSE(DispatchGuarded([]() -> bool { throw 42; }));
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("查询失败"));
}

// A form's one guard meets a lost connection: the recovery reopens it and the user sees the error
// once; an ordinary refusal on a connection that answers is only shown.
TEST_P(RecoveryTest, FormGuardHandsLostConnectionsToTheRecovery)
{
    Connection &c = watchedScratch();
    // RunGuarded reports to the installed error handler, so the recovery is put in its place for
    // this test and the former one is set again at the end.
    const ErrorHandler previous = setErrorHandler([](const std::exception &e) { ApplicationEvents1Exception(e); });
    c.db().close();
    EXPECT_FALSE(RunGuarded([&] { c.scalar(QStringLiteral("SELECT count(*) FROM Probe")); }));
    EXPECT_TRUE(c.ping());
    EXPECT_EQ(c.currentDatabase(), scratchName);
    EXPECT_EQ(messages.texts(), QStringList{ReconnectedMessage});
    // The same Connection object answers again, so code that holds a reference to it can simply
    // repeat its work.
    EXPECT_TRUE(RunGuarded([&] { c.scalar(QStringLiteral("SELECT count(*) FROM Probe")); }));

    messages.clear();
    EXPECT_FALSE(RunGuarded([] { throw DbError(QStringLiteral("违反约束")); }));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("违反约束")});
    EXPECT_EQ(quits, 0);
    setErrorHandler(previous);
}

TAVRO_INSTANTIATE_ENGINES(RecoveryTest);

} // namespace
