// Several programs at once and programs killed part-way: concurrent keys and document numbers,
// restore, creation and first start stopped dead at several statements, sets open in another
// program, and damaged backups.
#include "coretestsupport.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/recovery.h"
#include "tavro/core/upgrade.h"
#include "tavro/database/upgradepackage.h"
#include "tavro/platform/dataset.h"
#include "tavro/test/forkedchild.h"
#include "tavro/test/programfolder.h"
#include "tavro/test/waits.h"

#include <QProcess>
#include <QThread>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <gmock/gmock.h>

using namespace tavro;
using namespace tavro::core;
using namespace tavro::test;

namespace {

struct ChildResult {
    bool killed = false;
    int exitCode = -1;
    QStringList lines;
};

class ProcessTest : public coretest::SessionTest {
protected:
    QStringList childArgs(const QString &command, int killAfter, const QStringList &rest) const
    {
        const ConnectParams p = paramsFor(engine());
        return QStringList{command, p.server, p.pgDatabase, p.dataFolder, QString::number(killAfter)} + rest;
    }
    ForkedChild *start(const QString &command, int killAfter, const QStringList &rest)
    {
        auto *child = new ForkedChild(tavro::test::besideProgram(TAVRO_TEST_CHILD));
        child->start(childArgs(command, killAfter, rest));
        m_children.emplace_back(child);
        return child;
    }
    static ChildResult finish(ForkedChild *child)
    {
        ChildResult r;
        EXPECT_TRUE(child->waitForFinished()) << "the child's run was lost";
        r.killed = child->killed();
        r.exitCode = child->exitCode();
        r.lines = QString::fromUtf8(child->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }
    ChildResult run(const QString &command, int killAfter, const QStringList &rest) { return finish(start(command, killAfter, rest)); }
    // Statements a complete run of the command takes (the child reports them).
    int statementsOf(const QString &command, const QStringList &rest)
    {
        const ChildResult r = run(command, 0, rest);
        EXPECT_EQ(r.exitCode, 0) << r.lines.join(QLatin1Char('\n')).toStdString();
        for (const QString &l : r.lines) {
            if (l.startsWith(QLatin1String("statements: ")))
                return l.mid(12).toInt();
        }
        ADD_FAILURE() << "no statement count";
        return 0;
    }
    // Points spread over a run of that many statements, the first and the last included.
    static QList<int> killPoints(int statements)
    {
        QList<int> out;
        for (int i = 0; i < 6; ++i)
            out << qMax(1, statements * i / 6);
        out << statements;
        return out;
    }
    QString backupOf(const QString &db, const QString &name)
    {
        const QString file = scratchFolder() + QLatin1Char('/') + uniqueDatabaseName(name) + QStringLiteral(".dat");
        db::backupAccount(*conn, db, file);
        return file;
    }
    // The rows of the user log, which tell one state of a set from another.
    QStringList logOf(const QString &db)
    {
        // Through the fixture's own session: a new one costs the server a process.
        const QString was = conn->currentDatabase();
        conn->useDatabase(db);
        const Dataset rows = conn->query(QStringLiteral("SELECT ActionContent FROM XTUserLog ORDER BY ActionContent"));
        conn->useDatabase(was);
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, 0).toString();
        return out;
    }
    void addLog(Connection &c, const QString &text, int rows)
    {
        Transaction t(c);
        Connection::Statement insert(c, QStringLiteral("INSERT INTO XTUserLog (UserNo, ActionContent) VALUES ('u', ?)"));
        for (int i = 0; i < rows; ++i)
            insert.exec(Params{QStringLiteral("%1 %2").arg(text).arg(i, 5, 10, QLatin1Char('0'))});
        t.commit();
    }
    QStringList leftovers()
    {
        QStringList out;
        for (const QString &n : conn->databaseNames()) {
            if (n.startsWith(QLatin1String("tavro_"), Qt::CaseInsensitive))
                out << n;
        }
        return out;
    }

    void TearDown() override
    {
        for (auto &c : m_children) {
            c->kill();
            c->waitForFinished();
        }
        m_children.clear();
        coretest::SessionTest::TearDown();
    }

private:
    std::vector<std::unique_ptr<ForkedChild>> m_children;
};

// Eight workstations draw document numbers outside any transaction and save rows whose keys they
// drew inside the saving transaction: none fails, none repeats.
TEST_P(ProcessTest, EightWorkstationsDrawKeysAndNumbersWithoutLoss)
{
    // The sales order's counter ships with every account set.
    const int before = conn->scalar(QStringLiteral("SELECT OrderNo FROM JBBill WHERE BillName='XSOrder'")).toInt();
    const int perChild = 25;
    for (const QString command : {QStringLiteral("billno"), QStringLiteral("keys")}) {
        SCOPED_TRACE(command.toStdString());
        std::vector<ForkedChild *> children;
        for (int i = 0; i < 8; ++i)
            children.push_back(start(command, 0, {dbName, QString::number(perChild)}));
        QStringList drawn;
        for (ForkedChild *c : children) {
            const ChildResult r = finish(c);
            EXPECT_EQ(r.exitCode, 0) << r.lines.join(QLatin1Char('\n')).toStdString();
            for (const QString &l : r.lines) {
                if (!l.startsWith(QLatin1String("statements")))
                    drawn << l;
            }
        }
        EXPECT_EQ(drawn.size(), 8 * perChild);
        EXPECT_EQ(QSet<QString>(drawn.cbegin(), drawn.cend()).size(), 8 * perChild);
    }
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT OrderNo FROM JBBill WHERE BillName='XSOrder'")).toInt(), before + 8 * perChild);
    EXPECT_EQ(count(*conn, QStringLiteral("JBUser")), 8 * perChild);
}

// A replacing restore killed at any statement leaves the old set or the new one, whole; the next
// restore cleans up what the killed one left and succeeds.
TEST_P(ProcessTest, KilledReplacingRestoreLeavesTheOldOrTheNewSet)
{
    conn->useDatabase(QString());
    const QString source = scratchDatabaseName();
    db::createAccountDatabase(*conn, source);
    addLog(*conn, QStringLiteral("new"), 300);
    const QString file = backupOf(source, QStringLiteral("new"));
    const QString target = scratchDatabaseName();
    db::createAccountDatabase(*conn, target);
    addLog(*conn, QStringLiteral("old"), 200);
    conn->useDatabase(QString());
    const QStringList oldRows = logOf(target);
    const QStringList newRows = logOf(source);

    // The old set is put back between points, so every point starts from it.
    const QString oldFile = backupOf(target, QStringLiteral("old"));
    const int statements = statementsOf(QStringLiteral("restore"), {oldFile, target, QStringLiteral("1")});
    // The restore runs on another computer, "ws-admin", whose processes this one cannot ask
    // about: this one learns of its death from the server (or the file) alone.
    qputenv(tavro::test::kChildHostVariable, "ws-admin");
    const auto ownHost = qScopeGuard([] { qunsetenv(tavro::test::kChildHostVariable); });
    for (const int point : killPoints(statements)) {
        SCOPED_TRACE(point);
        const ChildResult r = run(QStringLiteral("restore"), point, {file, target, QStringLiteral("1")});
        ASSERT_NE(r.exitCode, 125) << "the child could not take another host name";
        ASSERT_TRUE(conn->databaseExists(target));
        const QStringList now = logOf(target);
        EXPECT_TRUE(now == oldRows || now == newRows) << now.size();
        if (!r.killed)
            EXPECT_EQ(now, newRows);
        // A restore killed part-way holds nothing once its session has gone with its process:
        // this computer logs in and restores at once, not hours later.
        while (db::setRestoreState(*conn, target).restoring)
            QThread::msleep(5);
        EXPECT_TRUE(db::announceOpenSet(*conn, target));
        db::withdrawOpenSet(*conn, target);
        db::restoreAccount(*conn, oldFile, target, true);
        conn->useDatabase(QString());
        EXPECT_EQ(logOf(target), oldRows);
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// A creation killed at any statement leaves nothing under the name or an unfinished leftover,
// which the next creation of that name replaces.
TEST_P(ProcessTest, KilledCreationLeavesNothingOrAReplaceableLeftover)
{
    conn->useDatabase(QString());
    db::ensureRegistry(*conn);
    const QString probe = scratchDatabaseName();
    const int statements = statementsOf(QStringLiteral("create"), {probe});
    for (const int point : killPoints(statements)) {
        SCOPED_TRACE(point);
        const QString name = scratchDatabaseName();
        const ChildResult r = run(QStringLiteral("create"), point, {name});
        EXPECT_TRUE(!conn->databaseExists(name) || db::isUnfinishedLeftover(*conn, name)) << r.killed;
        db::createAccountDatabase(*conn, name);
        conn->useDatabase(QString());
        db::AccountInfo info;
        info.accountName = name;
        info.dbName = name;
        db::registerAccountSet(*conn, info);
        db::finishCreation(*conn, name);
        EXPECT_FALSE(db::isUnfinishedLeftover(*conn, name));
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// A first start killed at any statement: the next start creates and registers the default set
// without a word.
TEST_P(ProcessTest, KilledFirstStartIsMadeGoodAtTheNextStart)
{
    // The server of this test holds nothing but what the first start makes.
    conn->useDatabase(QString());
    QFile::remove(DemoBackupPath());
    ASSERT_TRUE(QFile::copy(tavro::test::besideProgram(TAVRO_BUILT_DEMO_BACKUP), DemoBackupPath()));
    const auto cleanDemo = [&] {
        conn->exec(QStringLiteral("DELETE FROM msdb.AccountInfo WHERE LOWER(DBName)=?"), Params{DemoDatabaseName().toLower()});
        if (conn->databaseExists(DemoDatabaseName()))
            conn->dropDatabase(DemoDatabaseName());
    };
    db::ensureRegistry(*conn);
    conn->exec(QStringLiteral("UPDATE msdb.AccountInfo SET VersionFlag=-VersionFlag WHERE VersionFlag=12"));
    cleanDemo();
    const int statements = statementsOf(QStringLiteral("firststart"), {});
    for (const int point : killPoints(statements)) {
        SCOPED_TRACE(point);
        cleanDemo();
        run(QStringLiteral("firststart"), point, {});
        const ChildResult again = run(QStringLiteral("firststart"), 0, {});
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM msdb.AccountInfo WHERE DBName=?"), Params{DemoDatabaseName()}).toInt(), 1);
        EXPECT_FALSE(db::isUnfinishedLeftover(*conn, DemoDatabaseName()));
        ConnectParams p = paramsFor(engine(), DemoDatabaseName());
        Connection demo;
        demo.open(p);
        EXPECT_EQ(demo.scalar(QStringLiteral("SELECT count(*) FROM JBUser")).toInt(), 1);
        EXPECT_EQ(leftovers(), QStringList());
    }
    cleanDemo();
    conn->exec(QStringLiteral("UPDATE msdb.AccountInfo SET VersionFlag=-VersionFlag WHERE VersionFlag=-12"));
}

// A set another running program has open is neither deleted nor restored over, on both engines;
// once that program has died it blocks nothing.
TEST_P(ProcessTest, SetOpenInAnotherProgramIsProtectedUntilItEnds)
{
    conn->useDatabase(QString());
    const QString target = scratchDatabaseName();
    db::createAccountDatabase(*conn, target);
    conn->useDatabase(QString());
    const QString file = backupOf(target, QStringLiteral("t"));
    ForkedChild *holder = start(QStringLiteral("hold"), 0, {target});
    ASSERT_EQ(QString::fromUtf8(holder->waitForLine()).trimmed(), QStringLiteral("ready"));

    const QList<db::OpenSetUser> users = db::otherOpenSetUsers(*conn, target);
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users.first().processId, holder->processId());
    EXPECT_TRUE(thrownBy([&] { db::restoreAccount(*conn, file, target, true); }).isConflict());
    EXPECT_THROW(DropDatabase(db(), target), DbError);
    EXPECT_TRUE(conn->databaseExists(target));
    db().useDatabase(QString());
    messages.answers = {QMessageBox::Yes};
    const bool ended = KillDatabaseSessions(db(), target);
    // A server session is ended; a program on the embedded engine is named and kept.
    if (engine() == Engine::SQLite) {
        EXPECT_FALSE(ended);
        EXPECT_THAT(messages.last().text.toStdString(), ::testing::HasSubstr(QString::number(holder->processId()).toStdString()));
    }

    holder->kill();
    holder->waitForFinished();
    EXPECT_TRUE(db::otherOpenSetUsers(*conn, target).isEmpty());
    db::restoreAccount(*conn, file, target, true);
    conn->useDatabase(QString());
    EXPECT_TRUE(DropDatabase(db(), target));
}

// A restore over a set that another program works in. On the server 是 ends that program's
// session and the restore goes through; the program, at its next step, stays out of the set (while
// the restore runs as after it), is told so and sent to log in again, and what it was saving is
// not written. 否 changes nothing. The embedded engine cannot end another program: it is named,
// no question is asked, and the set stays as it is.
TEST_P(ProcessTest, ARestoreCutsTheOtherProgramOffAndItLogsInAgain)
{
    const auto usersOf = [&](const QString &set) {
        conn->useDatabase(set);
        const Dataset rows = conn->query(QStringLiteral("SELECT UserNo FROM JBUser WHERE UserNo LIKE 'p%' ORDER BY UserNo"));
        conn->useDatabase(QString());
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, 0).toString();
        return out;
    };
    // Whether a restore holds the set (asked of the registry: this process is the one restoring).
    const auto held = [&](const QString &set) {
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM msdb.SetRestores WHERE DBName=? AND HostName IS NOT NULL"), Params{set.toLower()}).toInt() > 0;
    };
    const auto shown = [](const QString &text) { return QStringLiteral("shown: ") + QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')); };
    struct Case {
        const char *name;
        QMessageBox::StandardButton answer;
        bool stepWhileRestoring;
    };
    const Case cases[] = {
        {"否", QMessageBox::No, false},
        {"是, the other program's step while the restore runs", QMessageBox::Yes, true},
        {"是, its step after the restore", QMessageBox::Yes, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        conn->useDatabase(QString());
        const QString target = scratchDatabaseName();
        db::createAccountDatabase(*conn, target);
        conn->useDatabase(target);
        conn->exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES ('p1', 'p1', 'p1')"));
        conn->useDatabase(QString());
        const QString file = backupOf(target, QStringLiteral("cut"));
        conn->useDatabase(target);
        conn->exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES ('p2', 'p2', 'p2')"));
        conn->useDatabase(QString());

        const QString flag = scratchFolder() + QStringLiteral("/step-") + target;
        ForkedChild *other = start(QStringLiteral("work"), 0, {target, flag});
        ASSERT_EQ(QString::fromUtf8(other->waitForLine()).trimmed(), QStringLiteral("ready"));
        const auto step = [&](const QString &code) { return coretest::workStep(*other, flag, code); };

        messages.clear();
        messages.answers = {c.answer};
        const bool cut = KillDatabaseSessions(db(), target);
        if (engine() == Engine::SQLite) {
            EXPECT_FALSE(cut);
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_THAT(messages.last().text.toStdString(), ::testing::StartsWith("以下程序正在使用该帐套"));
            EXPECT_THAT(messages.last().text.toStdString(), ::testing::HasSubstr(QString::number(other->processId()).toStdString()));
            EXPECT_EQ(step(QStringLiteral("p3")), (QStringList{QStringLiteral("saved"), QStringLiteral("in: ") + target}));
            EXPECT_EQ(usersOf(target), (QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")}));
        } else if (c.answer == QMessageBox::No) {
            // The question names the program and its computer; 否 is told that nothing was
            // restored, as no error.
            EXPECT_FALSE(cut);
            ASSERT_EQ(messages.shown.size(), 2);
            EXPECT_EQ(messages.shown.at(0).text, QStringLiteral("有其他用户正在使用该帐套，要还原数据库必须断开，连接确实要断开吗？\n")
                                                     + db::describeOpenSetUsers(db::otherOpenSetUsers(*conn, target)));
            EXPECT_THAT(messages.shown.at(0).text.toStdString(), ::testing::HasSubstr(QString::number(other->processId()).toStdString()));
            EXPECT_EQ(messages.last().text, NothingRestoredMessage);
            EXPECT_EQ(step(QStringLiteral("p3")), (QStringList{QStringLiteral("saved"), QStringLiteral("in: ") + target}));
            EXPECT_EQ(usersOf(target), (QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")}));
            EXPECT_EQ(db::otherOpenSetUsers(*conn, target).size(), 1);
        } else {
            ASSERT_TRUE(cut);
            EXPECT_TRUE(held(target));
            EXPECT_TRUE(db::otherOpenSetUsers(*conn, target).isEmpty());
            // While the restore runs, the message names it: this program, computer and process.
            db::OpenSetUser restoring;
            char host[256] = {};
            ::gethostname(host, sizeof host - 1);
            restoring.hostName = QString::fromLocal8Bit(host).left(100);
            restoring.processId = QCoreApplication::applicationPid();
            restoring.programName = QCoreApplication::applicationName();
            const QStringList sentToLogIn{QStringLiteral("login"),
                                          shown(c.stepWhileRestoring ? SetRestoringMessage.arg(QString(), db::describeOpenSetUsers({restoring}))
                                                                     : SetRestoredMessage.arg(QString())),
                                          QStringLiteral("in:")};
            // The other program comes back while the set is held: it stays out and records nothing.
            if (c.stepWhileRestoring) {
                EXPECT_EQ(step(QStringLiteral("p3")), sentToLogIn);
                EXPECT_TRUE(db::otherOpenSetUsers(*conn, target).isEmpty());
            }
            messages.clear();
            ASSERT_TRUE(RestoreDatabase(file, target, GetSqlServerDataDir())) << messages.texts().join(QLatin1Char('\n')).toStdString();
            if (!c.stepWhileRestoring)
                EXPECT_EQ(step(QStringLiteral("p3")), sentToLogIn);
            EXPECT_EQ(usersOf(target), QStringList{QStringLiteral("p1")});
        }
        EXPECT_FALSE(held(target));
        other->kill();
        other->waitForFinished();
        db().useDatabase(QString());
        tavro::test::pollUntil([&] { return db().otherSessions(target).isEmpty(); });
        EXPECT_TRUE(DropDatabase(db(), target));
    }
}

TAVRO_INSTANTIATE_ENGINES(ProcessTest);

// ---- damaged backups

QByteArray readAll(const QString &path)
{
    return coretest::fileBytes(path);
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Flipped bytes, a truncated file or an overwritten middle: the restore says the file is damaged
// and changes nothing, neither a new set nor the one it would replace.
TEST_P(ProcessTest, DamagedBackupIsRefusedBeforeAnythingChanges)
{
    conn->useDatabase(QString());
    const QString source = scratchDatabaseName();
    db::createAccountDatabase(*conn, source);
    addLog(*conn, QStringLiteral("row"), 3000);
    conn->useDatabase(QString());
    const QString file = backupOf(source, QStringLiteral("whole"));
    const QByteArray whole = readAll(file);
    const QStringList sourceRows = logOf(source);

    QRandomGenerator random(20261213);
    const auto flipped = [&](int perThousand) {
        QByteArray b = whole;
        for (int i = 0; i < b.size() * perThousand / 1000; ++i)
            b[random.bounded(b.size())] ^= char(1 << random.bounded(8));
        return b;
    };
    // Overwritten bytes amid the stored rows (the set's many empty tables leave whole pages unused,
    // where a change alters nothing that is restored).
    const auto middle = [&] {
        QByteArray b = whole;
        const qsizetype from = std::min(b.indexOf("row 00500"), b.indexOf("row 02500"));
        const qsizetype to = std::max(b.indexOf("row 00500"), b.indexOf("row 02500"));
        const int at = int(from + random.bounded(int(to - from)));
        for (int i = 0; i < 512 && at + i < b.size(); ++i)
            b[at + i] = char(random.bounded(256));
        return b;
    };
    const struct {
        const char *label;
        QByteArray bytes;
    } cases[] = {
        {"one byte in a thousand flipped", flipped(1)},
        // A byte of a stored row (one in a page's unused space changes nothing that is restored).
        {"one byte flipped", [&] { QByteArray b = whole; b[b.indexOf("row 02000")] ^= 0x10; return b; }()},
        {"truncated to half", whole.left(whole.size() / 2)},
        {"last page cut", whole.left(whole.size() - 1024)},
        {"random middle", middle()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString damaged = scratchFolder() + QLatin1Char('/') + uniqueDatabaseName(QStringLiteral("bad")) + QStringLiteral(".dat");
        writeAll(damaged, c.bytes);
        const QString fresh = scratchDatabaseName();
        EXPECT_THROW(db::restoreAccount(*conn, damaged, fresh), DbError);
        EXPECT_FALSE(conn->databaseExists(fresh));
        EXPECT_THROW(db::restoreAccount(*conn, damaged, source, true), DbError);
        conn->useDatabase(QString());
        EXPECT_EQ(logOf(source), sourceRows);
        EXPECT_EQ(leftovers(), QStringList());
    }
    // The whole file still restores.
    const QString copy = scratchDatabaseName();
    db::restoreAccount(*conn, file, copy);
    conn->useDatabase(QString());
    EXPECT_EQ(logOf(copy), sourceRows);
}

// Tables the program did not create travel with the backup; half-written files a killed backup
// left beside the target go at the next backup.
TEST_P(ProcessTest, BackupHoldsEveryTableAndClearsItsLeftovers)
{
    conn->execSchema(QStringLiteral("CREATE TABLE ShopExtra (Code VARCHAR(20), Amount {DOUBLE}, Seen {DATETIME}, Note TEXT)"));
    conn->exec(QStringLiteral("INSERT INTO ShopExtra (Code, Amount, Seen, Note) VALUES ('007', 1.25, '2026-01-02 03:04:05', '店')"));
    const QString file = scratchFolder() + QLatin1Char('/') + uniqueDatabaseName(QStringLiteral("extra")) + QStringLiteral(".dat");
    const QString part = file + QStringLiteral(".tavro-part-Ab12Cd");
    writeAll(part, QByteArray(100, 'x'));
    db::backupAccount(*conn, dbName, file);
    EXPECT_FALSE(QFileInfo::exists(part));

    // Likewise the work folder of a killed upgrade-package run, once its process is gone.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted(-1));
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(-1));
    const QString stale = QDir::tempPath() + QStringLiteral("/tavro-upgrade-%1-Xy12Z3").arg(gonePid);
    QDir().mkpath(stale);
    writeAll(stale + QStringLiteral("/package.db"), QByteArray(10, 'x'));
    db::makeUpgradePackage(*conn, scratchFolder() + QStringLiteral("/pkg.dat"), db::shippedUpgradeScripts());
    EXPECT_FALSE(QFileInfo::exists(stale));

    const QString copy = scratchDatabaseName();
    db::restoreAccount(*conn, file, copy);
    const Dataset rows = conn->query(QStringLiteral("SELECT Code, Amount, Note FROM ShopExtra"));
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("Code")).toString(), QStringLiteral("007"));
    EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("Amount")).toDouble(), 1.25);
    EXPECT_EQ(rows.value(0, QStringLiteral("Note")).toString(), QStringLiteral("店"));
}

} // namespace
