#include "accounttest.h"

#include "tavro/test/waits.h"

#include <QDateTime>
#include <QScopeGuard>
#include <unistd.h>

using namespace tavro;
using namespace tavro::test;

namespace {

// The registry is shared by every account set of the server (and, on PostgreSQL, by parallel test
// processes): tests only touch rows they registered themselves.
class RegistryTest : public AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        db::ensureRegistry(*conn);
    }
    void TearDown() override
    {
        if (conn) {
            for (int no : registered)
                db::unregisterAccountSet(*conn, no);
        }
        AccountTest::TearDown();
    }
    db::AccountInfo info()
    {
        db::AccountInfo a;
        const QString unique = uniqueDatabaseName(QStringLiteral("reg"));
        a.accountName = QStringLiteral("帐套 ") + unique;
        a.dbName = unique;
        return a;
    }
    int add(const db::AccountInfo &a)
    {
        const int no = db::registerAccountSet(*conn, a);
        registered << no;
        return no;
    }
    std::optional<db::AccountInfo> find(int no)
    {
        for (const db::AccountInfo &a : db::accountSets(*conn)) {
            if (a.accountNo == no)
                return a;
        }
        return std::nullopt;
    }
    QList<int> registered;
};

TEST_P(RegistryTest, EnsureIsIdempotent)
{
    db::ensureRegistry(*conn);
    db::ensureRegistry(*conn);
    EXPECT_GE(db::nextAccountNo(*conn), 1);
}

TEST_P(RegistryTest, RegistersWithNextNumbersAndReadsEveryColumnBack)
{
    db::AccountInfo a = info();
    a.sqlPath = QStringLiteral("/srv/data/");
    a.hideFlag = 1;
    a.statues = 1;
    a.posFlag = 1;
    a.useOA = true;
    a.orgDptNo = QStringLiteral("1001");
    a.storageCountType = 3;
    a.getBillType = 1;
    a.orderNoLength = 6;
    a.minusStorage = true;
    a.underCostSale = true;
    a.printPreview = true;
    a.birthAlarm = true;
    a.dayAlarm = true;
    a.alarmBeforeDay = 7;
    a.sGetPriceType = 4;
    a.buyPriceType = 2;
    a.cPriceX = 1.25;
    a.cPriceY = 0.5;
    const int first = add(a);
    EXPECT_GE(first, 1);
    const int second = add(info());
    EXPECT_GT(second, first);
    EXPECT_GT(db::nextAccountNo(*conn), second);

    const auto got = find(first);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->accountName, a.accountName);
    EXPECT_EQ(got->dbName, a.dbName);
    EXPECT_EQ(got->sqlPath, a.sqlPath);
    EXPECT_EQ(got->versionFlag, 12);
    EXPECT_EQ(got->hideFlag, 1);
    EXPECT_EQ(got->statues, 1);
    EXPECT_EQ(got->posFlag, 1);
    EXPECT_TRUE(got->useOA);
    EXPECT_EQ(got->orgDptNo, QStringLiteral("1001"));
    EXPECT_EQ(got->storageCountType, 3);
    EXPECT_EQ(got->getBillType, 1);
    EXPECT_EQ(got->orderNoLength, 6);
    EXPECT_TRUE(got->minusStorage && got->underCostSale && got->printPreview && got->birthAlarm && got->dayAlarm);
    EXPECT_EQ(got->alarmBeforeDay, 7);
    EXPECT_EQ(got->sGetPriceType, 4);
    EXPECT_EQ(got->buyPriceType, 2);
    EXPECT_DOUBLE_EQ(got->cPriceX, 1.25);
    EXPECT_DOUBLE_EQ(got->cPriceY, 0.5);

    db::unregisterAccountSet(*conn, first);
    EXPECT_FALSE(find(first).has_value());
    EXPECT_TRUE(find(second).has_value());
}

TEST_P(RegistryTest, RowsWrittenWithDefaultsReadAsDefaults)
{
    const db::AccountInfo a = info();
    const int no = db::nextAccountNo(*conn) + 1000;
    conn->exec(QStringLiteral("INSERT INTO msdb.AccountInfo (AccountNo, AccountName, DBName, CPriceX) VALUES (?, ?, ?, NULL)"),
               Params{no, a.accountName, a.dbName});
    registered << no;
    const auto got = find(no);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->versionFlag, 12);
    EXPECT_EQ(got->orderNoLength, 4);
    EXPECT_EQ(got->posFlag, 0);
    EXPECT_FALSE(got->useOA);
    EXPECT_DOUBLE_EQ(got->cPriceX, 1.0);
    EXPECT_DOUBLE_EQ(got->cPriceY, 1.0);
}

TEST_P(RegistryTest, RefusesDuplicatesAndBadNames)
{
    const db::AccountInfo a = info();
    const int no = add(a);

    db::AccountInfo sameName = info();
    sameName.accountName = a.accountName;
    db::AccountInfo sameDb = info();
    sameDb.dbName = a.dbName.toUpper();
    db::AccountInfo sameNumber = info();
    sameNumber.accountNo = no;
    for (const db::AccountInfo &dup : {sameName, sameDb, sameNumber})
        EXPECT_TRUE(thrownBy([&] { add(dup); }).isDuplicateKey()) << dup.dbName.toStdString();

    db::AccountInfo noName = info();
    noName.accountName = QStringLiteral("  ");
    db::AccountInfo badDb = info();
    badDb.dbName = QStringLiteral("x'; DROP TABLE msdb.AccountInfo; --");
    for (const db::AccountInfo &bad : {noName, badDb})
        EXPECT_THROW(add(bad), DbError);
    EXPECT_TRUE(find(no).has_value());
}

TEST_P(RegistryTest, OptionsWriteOnlyOptionColumns)
{
    const int no = add(info());
    const int other = add(info());
    db::setAccountOptions(*conn, no,
                          {{QStringLiteral("minusstorage"), 1}, {QStringLiteral("OrderNoLength"), 6}, {QStringLiteral("CPriceX"), 1.25},
                           {QStringLiteral("PosFlag"), 1}});
    const db::AccountInfo a = *find(no);
    EXPECT_TRUE(a.minusStorage);
    EXPECT_EQ(a.orderNoLength, 6);
    EXPECT_DOUBLE_EQ(a.cPriceX, 1.25);
    EXPECT_EQ(a.posFlag, 1);
    EXPECT_EQ(find(other)->orderNoLength, 4);

    // Columns naming the set and unknown or crafted names are refused and change nothing.
    for (const char *bad : {"DBName", "HideFlag", "NoSuchColumn", "PosFlag=1, DBName"}) {
        EXPECT_THROW(db::setAccountOptions(*conn, no, {{QStringLiteral("OrderNoLength"), 3}, {QString::fromLatin1(bad), 1}}), DbError)
            << bad;
        EXPECT_EQ(find(no)->orderNoLength, 6) << bad;
    }
}

TEST_P(RegistryTest, UnregistersBySetName)
{
    const int kept = add(info());
    const db::AccountInfo named = info();
    const int gone = add(named);
    db::unregisterAccountSetNamed(*conn, QStringLiteral(" ") + named.accountName + QStringLiteral(" "));
    EXPECT_FALSE(find(gone).has_value());
    EXPECT_TRUE(find(kept).has_value());
}

// A restore's hold on a set keeps programs from coming back into it while its program lives: the
// lock its restore took (a session of the server, a lock on a file) says so for any computer;
// without it, a record naming another computer holds nothing. This process's own hold keeps
// nobody out of its own way. The count of replacements only grows.
TEST_P(RegistryTest, ARestoreHoldsTheSetAgainstOtherProgramsWhileItsProgramLives)
{
    char buf[256] = {};
    ::gethostname(buf, sizeof buf - 1);
    const QString here = QString::fromLocal8Bit(buf).isEmpty() ? QStringLiteral("localhost") : QString::fromLocal8Bit(buf).left(100);
    const QDateTime now = QDateTime::currentDateTime();
    const struct Case {
        const char *holder;
        QVariant host, pid;
        bool locked;   // the restore's lock is held (taken by this process for the other computer)
        bool holds;
    } cases[] = {
        {"another computer, its restore running", QStringLiteral("till-2"), 1, true, true},
        {"another computer, its restore died a moment ago", QStringLiteral("till-2"), 1, false, false},
        {"a process of this computer that has ended", here, 0x3fffffff, false, false},
        {"this process", here, qint64(::getpid()), false, false},
        {"nobody", QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::LongLong)), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.holder);
        const QString set = uniqueDatabaseName(QStringLiteral("held")).toLower();
        if (c.locked)
            db::holdSetForRestore(*conn, set);
        else
            conn->exec(QStringLiteral("INSERT INTO msdb.SetRestores (DBName, RestoreNo, HostName, ProcessId, ProgramName, Started) VALUES (?, 0, NULL, NULL, 'Tavrox', ?)"),
                       Params{set, now});
        conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET RestoreNo=3, HostName=?, ProcessId=?, ProgramName='Tavrox' WHERE DBName=?"), Params{c.host, c.pid, set});
        const db::SetRestoreState state = db::setRestoreState(*conn, set);
        EXPECT_EQ(state.restoring, c.holds);
        EXPECT_EQ(state.restoreNo, 3);
        EXPECT_EQ(db::announceOpenSet(*conn, set), !c.holds);
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM msdb.OpenSets WHERE DBName=?"), Params{set}).toInt(), c.holds ? 0 : 1);
        if (c.holds) {
            EXPECT_EQ(state.holder, QStringLiteral("Tavrox（计算机 till-2，进程 1）"));
            try {
                db::holdSetForRestore(*conn, set);
                ADD_FAILURE() << "held twice";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.isConflict());
                EXPECT_EQ(e.text(), QStringLiteral("帐套“%1”正在被Tavrox（计算机 till-2，进程 1）恢复数据，请稍后再试！").arg(set));
            }
            // The lock goes with this process's hold.
            conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName=?, ProcessId=? WHERE DBName=?"), Params{here, qint64(::getpid()), set});
            db::releaseSetFromRestore(*conn, set);
            EXPECT_FALSE(db::setRestoreState(*conn, set).restoring);
        } else {
            db::holdSetForRestore(*conn, set);
            db::noteSetReplaced(*conn, set);
            EXPECT_EQ(db::setRestoreState(*conn, set).restoreNo, 4);
            db::releaseSetFromRestore(*conn, set);
            EXPECT_TRUE(conn->scalar(QStringLiteral("SELECT HostName FROM msdb.SetRestores WHERE DBName=?"), Params{set}).toString().isEmpty());
        }
        db::withdrawOpenSet(*conn, set);
        conn->exec(QStringLiteral("DELETE FROM msdb.SetRestores WHERE DBName=?"), Params{set});
    }
}

// A restore's hold lives on a session of its own, which the server's idle limits do not end: in a
// database of the test's own whose sessions the server ends after a short idle time, an ordinary
// session left idle since the hold was taken is ended, and the hold's session still holds.
TEST_P(RegistryTest, ARestoresHoldOutlivesTheServersIdleLimit)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the embedded engine's hold is a lock on a file, no session the server ends";
    const QString serverDb = QStringLiteral("tavro_idle_%1").arg(QCoreApplication::applicationPid());
    const ConnectParams p = pgLoginParams(PgLogin::Superuser, serverDb);
    {
        Connection make;   // its first open makes the database
        make.open(p);
    }
    const auto dropped = qScopeGuard([&] { conn->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverDb)); });
    conn->exec(QStringLiteral("ALTER DATABASE %1 SET idle_session_timeout='200ms'").arg(serverDb));
    const QString set = uniqueDatabaseName(QStringLiteral("idle")).toLower();
    {
        Connection program;
        program.open(p);
        db::holdSetForRestore(program, set);
    }
    Connection plain;
    plain.open(p);
    const int plainPid = plain.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    const auto sessionsLeft = [&](const QString &where, const QVariant &value) {
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity a WHERE ") + where, Params{value}).toInt();
    };
    // The server ends the plain session once it has been idle for its limit.
    tavro::test::waitUntil([&] { return sessionsLeft(QStringLiteral("a.pid=?"), plainPid) == 0; });
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks l JOIN pg_database d ON d.oid=l.database "
                                          "WHERE l.locktype='advisory' AND l.granted AND d.datname=?"),
                           Params{serverDb})
                  .toInt(),
              1);
    Connection release;
    release.open(p);
    db::releaseSetFromRestore(release, set);
}

// A restore's hold ends when its program lets go, whatever became of the session it was taken on
// (closed; on the server also ended under it, as an idle limit or a network drop ends it): its
// lock goes at once, so that read as another computer's the hold holds nothing, and the record
// still naming this program is cleared at its next announcement.
TEST_P(RegistryTest, ARestoreHoldEndsWhenItsHolderLetsGoWhateverBecameOfItsSession)
{
    char buf[256] = {};
    ::gethostname(buf, sizeof buf - 1);
    const QString here = QString::fromLocal8Bit(buf).isEmpty() ? QStringLiteral("localhost") : QString::fromLocal8Bit(buf).left(100);
    const ConnectParams p = conn->params();
    for (const bool ended : {false, true}) {
        if (ended && engine() != Engine::PostgreSQL)
            continue;
        SCOPED_TRACE(ended ? "the session ended by the server" : "the session closed");
        const QString set = uniqueDatabaseName(QStringLiteral("letgo")).toLower();
        const auto cleanup = qScopeGuard([&] { conn->exec(QStringLiteral("DELETE FROM msdb.SetRestores WHERE DBName=?"), Params{set}); });
        Connection program;
        program.open(p);
        {
            const db::SetRestoreHold hold(program, set);
            if (ended) {
                const QVariant pid = program.scalar(QStringLiteral("SELECT pg_backend_pid()"));
                conn->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), Params{pid});
                tavro::test::waitUntil([&] { return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid=?"), Params{pid}).toInt() == 0; });
            } else {
                program.close();
            }
        }
        // Named as it would be by a restore on another computer, which only its lock keeps alive.
        conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName='till-2', ProcessId=1 WHERE DBName=?"), Params{set});
        EXPECT_FALSE(db::setRestoreState(*conn, set).restoring);
        // As the record was left naming this program: the next announcement clears it.
        conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName=?, ProcessId=? WHERE DBName=?"), Params{here, qint64(::getpid()), set});
        ASSERT_TRUE(db::announceOpenSet(*conn, set));
        EXPECT_TRUE(conn->scalar(QStringLiteral("SELECT HostName FROM msdb.SetRestores WHERE DBName=?"), Params{set}).isNull());
        db::withdrawOpenSet(*conn, set);
    }
}

// A program's record of an open set lives while its lock does: a lock session the server lost (a
// restart, an ended session) is taken again at the next beat, so that a live program is named, and
// a set the program left (the login wizard entered it and went elsewhere) is withdrawn.
TEST_P(RegistryTest, AProgramsRecordFollowsItsLockAndTheSetItWorksIn)
{
    const QString left = uniqueDatabaseName(QStringLiteral("left")).toLower();
    const QString kept = uniqueDatabaseName(QStringLiteral("kept")).toLower();
    const auto cleanup = qScopeGuard([&] { db::withdrawOpenSet(*conn); });
    const auto records = [&](const QString &set) {
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM msdb.OpenSets WHERE DBName=? AND ProcessId=?"), Params{set, qint64(::getpid())}).toInt();
    };
    ASSERT_TRUE(db::announceOpenSet(*conn, left));
    ASSERT_TRUE(db::announceOpenSet(*conn, kept));
    // The connection works in neither of them: both go.
    conn->useDatabase(QString());
    db::leaveOtherOpenSets(*conn);
    EXPECT_EQ(records(left), 0);
    EXPECT_EQ(records(kept), 0);
    if (engine() != Engine::PostgreSQL)
        return;
    ASSERT_TRUE(db::announceOpenSet(*conn, kept));
    const QVariant key = conn->scalar(QStringLiteral("SELECT LockKey FROM msdb.OpenSets WHERE DBName=? AND ProcessId=?"), Params{kept, qint64(::getpid())});
    const auto lockSessions = [&] {
        const Dataset rows = conn->query(QStringLiteral("SELECT pid FROM pg_locks WHERE locktype='advisory' AND objsubid=2 AND granted AND objid::bigint=?"),
                                         Params{qint64(quint32(key.toInt()))});
        QVariantList pids;
        for (int r = 0; r < rows.rowCount(); ++r)
            pids << rows.value(r, 0);
        return pids;
    };
    const QVariantList before = lockSessions();
    ASSERT_EQ(before.size(), 1);
    conn->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), Params{before.first()});
    tavro::test::waitUntil([&] { return lockSessions().isEmpty(); });
    ASSERT_TRUE(db::announceOpenSet(*conn, kept));
    EXPECT_EQ(lockSessions().size(), 1);
    // Read as another computer's program, which only its lock keeps alive: it is named.
    conn->exec(QStringLiteral("UPDATE msdb.OpenSets SET HostName='till-2' WHERE DBName=? AND ProcessId=?"), Params{kept, qint64(::getpid())});
    EXPECT_EQ(db::otherOpenSetUsers(*conn, kept).size(), 1);
    conn->exec(QStringLiteral("DELETE FROM msdb.OpenSets WHERE DBName=?"), Params{kept});
}

TAVRO_INSTANTIATE_ENGINES(RegistryTest);

} // namespace
