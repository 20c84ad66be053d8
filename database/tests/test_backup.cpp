/*
 * Backs account sets up to single files and restores them, checking that the rows come back the
 * same on one engine and from one engine to the other. A typical test fills a set, writes it into
 * a folder of its own, restores it under a tracked name and compares the two databases table by
 * table as sorted text. restoreAccount leaves its connection on the restored set, so the source is
 * then read through a second connection. Other tests cancel the steps, feed them unusable files or
 * write during the copy, and check which files and rows remain.
 */
#include "accounttest.h"

#include "tavro/platform/dataset.h"
#include "tavro/test/waits.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <atomic>
#include <chrono>
#include <gmock/gmock.h>
#include <thread>

using namespace tavro;
using namespace tavro::test;
using ::testing::HasSubstr;

namespace {

// A folder of its own per test, so that tests can check which files a step leaves behind.
QString freshFolder()
{
    // The trailing slash is part of the result, because callers append a bare file name to it.
    const QString folder = scratchFolder() + QStringLiteral("/backups/") + uniqueDatabaseName(QStringLiteral("f")) + QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
}

QStringList filesIn(const QString &folder)
{
    // Lists plain files only, sorted by name, so comparing with a one-name list also catches a
    // temporary file left beside the backup.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty bytes, which lets the tests take the bytes of a
    // missing file as well.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every table of a, row for row, in b.
void expectSameRows(Connection &a, Connection &b)
{
    // The names come from a alone, so a table that exists only in b is not compared. An empty list
    // fails at once, since the loop would otherwise pass without comparing anything.
    const QStringList tables = a.tableNames();
    ASSERT_FALSE(tables.isEmpty());
    for (const QString &t : tables) {
        // Whether a set is still marked unfinished is its own, not part of its rows.
        if (db::isUnfinishedMarker(t))
            continue;
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(tableRows(b, t), tableRows(a, t));
    }
}

std::unique_ptr<Connection> openOn(Engine e, const QString &db)
{
    auto c = std::make_unique<Connection>();
    c->open(paramsFor(e, db));
    return c;
}

class BackupTest : public AccountTest {
protected:
    QString backupFile(const QString &name) const { return folder + name; }
    // GoogleTest builds a new fixture object for each test, so this initializer gives each one an
    // empty folder.
    const QString folder = freshFolder();
    // An account set with rows; conn is left on it.
    QString filledAccount()
    {
        const QString name = createAccount();
        populate(*conn);
        return name;
    }
};

TEST_P(BackupTest, RestoreUnderNewNameGivesTheSameRows)
{
    const QString source = filledAccount();
    const QString file = backupFile(source + QStringLiteral(".dat"));
    QList<std::pair<int, int>> steps;
    // The callback's result decides whether the backup goes on: true continues, false cancels.
    // Here it records each report.
    db::backupAccount(*conn, source, file, [&](int done, int total) {
        steps.append({done, total});
        return true;
    });
    // Must stop the test when nothing was reported, because last() needs a non-empty list.
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last().first, steps.last().second);
    EXPECT_EQ(db::backupSchemaVersion(file), db::latestSchemaVersion());
    EXPECT_EQ(filesIn(QFileInfo(file).path()), QStringList{QFileInfo(file).fileName()});

    // The name is tracked before the restore, so TearDown removes the database even if a later
    // step fails.
    const QString copy = track(uniqueDatabaseName(QStringLiteral("rst")));
    EXPECT_EQ(db::restoreAccount(*conn, file, copy), QString()) << "the superuser login makes the reader itself";
    EXPECT_EQ(conn->currentDatabase(), copy);
    EXPECT_EQ(db::schemaVersion(*conn), db::latestSchemaVersion());
    // The restored set has its reader, as a created one: the first operator text inside an
    // action's transaction reads.
    {
        // queryGuarded is tried inside an open transaction and must count the same users as the
        // plain query. The transaction is not committed; it ends with the block.
        Transaction t(*conn);
        EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM JBUser")).value(0, 0).toInt(),
                  conn->scalar(QStringLiteral("SELECT count(*) FROM JBUser")).toInt());
    }
    // This table must not turn up among the restored set's own tables.
    EXPECT_FALSE(conn->tableExists(QStringLiteral("BackupInfo")));
    // conn is on the copy by now, so the source needs its own connection. The comparison has to
    // precede the insert below, which changes the copy.
    auto original = openOn(engine(), source);
    expectSameRows(*original, *conn);

    // Generated keys go on after the restored ones.
    conn->call(QStringLiteral("P_InsertUserLog"), Params{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    // Four distinct keys are the three log rows from populate plus the new one. A key generator
    // restarting at a used value would break the insert or the count.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(DISTINCT LogID) FROM XTUserLog")).toInt(), 4);
}

// An older account set is backed up and restored at its own version, and can be upgraded after.
TEST_P(BackupTest, KeepsTheSchemaVersionOfTheSource)
{
    if (db::latestSchemaVersion() < 2)
        GTEST_SKIP() << "needs two schema versions";
    // The fixture's own database is used here without createAccount, so that the schema can stop
    // at version 1.
    db::migrate(*conn, 1);
    conn->exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES ('001', 'system', '管理员')"));
    const QString file = backupFile(QStringLiteral("old.dat"));
    db::backupAccount(*conn, dbName, file);
    EXPECT_EQ(db::backupSchemaVersion(file), 1);

    const QString copy = track(uniqueDatabaseName(QStringLiteral("rst")));
    db::restoreAccount(*conn, file, copy);
    EXPECT_EQ(db::schemaVersion(*conn), 1);
    const QStringList tables = conn->tableNames();
    // Version 1 has seven tables. The unfinished marker is left out of the count because it is not
    // part of the schema.
    EXPECT_EQ(std::count_if(tables.cbegin(), tables.cend(), [](const QString &t) { return !db::isUnfinishedMarker(t); }), 7);
    // Works on the copy, where restoreAccount left conn. The one user inserted before the backup
    // must survive the upgrade.
    db::migrate(*conn);
    EXPECT_EQ(db::schemaVersion(*conn), db::latestSchemaVersion());
    EXPECT_EQ(tableRows(*conn, QStringLiteral("JBUser")).size(), 1);
}

TEST_P(BackupTest, CancelledOrFailedBackupKeepsThePreviousFile)
{
    const QString source = filledAccount();
    const QString file = backupFile(source + QStringLiteral(".dat"));
    db::backupAccount(*conn, source, file);
    const QByteArray before = fileBytes(file);

    // Changes the source after the first backup, so that the old file no longer matches the set
    // and a replaced file can be told from a kept one.
    conn->exec(QStringLiteral("DELETE FROM JBUser"));
    // The callback lets reports below 2 pass and cancels at done = 2, after the copy has begun.
    // The earlier file must still hold its old bytes, with no partial file beside it.
    EXPECT_EQ(thrownBy([&] { db::backupAccount(*conn, source, file, [](int done, int) { return done < 2; }); }).text(), QStringLiteral("备份已取消！"));
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_EQ(filesIn(QFileInfo(file).path()), QStringList{QFileInfo(file).fileName()});

    // Two failures without a cancel: a target folder that does not exist, then a source database
    // that does not exist. Neither may leave a file behind.
    EXPECT_THROW(db::backupAccount(*conn, source, backupFile(QStringLiteral("no/such/folder.dat"))), DbError);
    EXPECT_THROW(db::backupAccount(*conn, uniqueDatabaseName(QStringLiteral("none")), backupFile(QStringLiteral("none.dat"))), DbError);
    EXPECT_EQ(filesIn(QFileInfo(file).path()), QStringList{QFileInfo(file).fileName()});
}

TEST_P(BackupTest, RefusesMissingCorruptOrForeignFilesAndChangesNothing)
{
    QFile garbage(folder + QStringLiteral("garbage.dat"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, '\x5a'));
    garbage.close();
    QFile empty(folder + QStringLiteral("empty.dat"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    {
        // Makes a real database file that holds a table but is no backup. The block destroys the
        // connection before the file is read below.
        Connection foreign;
        ConnectParams p;
        p.server = QStringLiteral(".");
        p.file = folder + QStringLiteral("foreign.dat");
        foreign.open(p);
        foreign.exec(QStringLiteral("CREATE TABLE Something (X INTEGER)"));
    }
    const QString existing = filledAccount();
    const QStringList before = tableRows(*conn, QStringLiteral("XTUserLog"));
    conn->useDatabase(QString());

    // missing.dat is never created; the other three exist but hold no account set.
    for (const char *name : {"missing.dat", "garbage.dat", "empty.dat", "foreign.dat"}) {
        SCOPED_TRACE(name);
        const QString file = folder + QString::fromLatin1(name);
        const QByteArray bytes = fileBytes(file);
        // The message must contain the file's path, so that the user can tell which file was
        // refused.
        EXPECT_THAT(thrownBy([&] { db::backupSchemaVersion(file); }).text().toStdString(), HasSubstr(file.toStdString()));
        // A refused restore must neither create the new database nor, with the replace flag set,
        // touch the existing one. The file itself must stay byte for byte the same.
        const QString target = track(uniqueDatabaseName(QStringLiteral("rst")));
        EXPECT_THROW(db::restoreAccount(*conn, file, target), DbError);
        EXPECT_FALSE(conn->databaseExists(target));
        EXPECT_THROW(db::restoreAccount(*conn, file, existing, true), DbError);
        EXPECT_EQ(fileBytes(file), bytes);
    }
    conn->useDatabase(existing);
    EXPECT_EQ(tableRows(*conn, QStringLiteral("XTUserLog")), before);
}

TEST_P(BackupTest, ReplacesOnlyWhenAskedAndKeepsTheOldSetWhenCancelled)
{
    const QString source = filledAccount();
    const QString file = backupFile(source + QStringLiteral(".dat"));
    db::backupAccount(*conn, source, file);

    const QString target = createAccount();
    // This row exists only in the target, so it shows whether the old set is still in place.
    conn->exec(QStringLiteral("INSERT INTO XTUserLog (UserNo, ActionContent) VALUES ('old', 'old row')"));
    const QStringList oldRows = tableRows(*conn, QStringLiteral("XTUserLog"));
    conn->useDatabase(QString());

    // Without the replace flag an existing name is refused, and the error reports itself as a
    // duplicate key.
    EXPECT_TRUE(thrownBy([&] { db::restoreAccount(*conn, file, target); }).isDuplicateKey());
    // Replacing is allowed here but cancelled at done = 3, so the old set must survive a restore
    // that had already started.
    EXPECT_THROW(db::restoreAccount(*conn, file, target, true, [](int done, int) { return done < 3; }), DbError);
    conn->useDatabase(target);
    EXPECT_EQ(tableRows(*conn, QStringLiteral("XTUserLog")), oldRows);

    conn->useDatabase(QString());
    db::restoreAccount(*conn, file, target, true);
    EXPECT_EQ(conn->currentDatabase(), target);
    auto original = openOn(engine(), source);
    expectSameRows(*original, *conn);
}

// Another workstation saves documents throughout the backup of a large set: none of its saves
// waits more than a moment or fails, and the backup restores to one state it left.
TEST_P(BackupTest, WritersGoOnThroughoutAndTheBackupIsOneStateTheyLeft)
{
    const QString source = createAccount();
    // 20,000 lines make the copy long enough for saves to fall at its start, middle and end.
    conn->exec(QStringLiteral("INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Amount) "
                              "SELECT 'BULK', i, 'G' || i, i, i * 2 FROM "
                              "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) SELECT i FROM n) s"));

    // A save is a header and its three lines, in one transaction, numbered in order.
    const auto orderNo = [](int i) { return QStringLiteral("W%1").arg(i, 6, 10, QLatin1Char('0')); };
    // Shared between the two threads: the test sets stop, and the workstation publishes in saved
    // the number of its latest save.
    std::atomic<bool> stop = false;
    std::atomic<int> saved = 0;
    QString failure;
    std::thread workstation([&] {
        // An exception leaving the thread function would end the whole program, so a database
        // error is kept as text and checked after the join.
        try {
            Connection w;
            w.open(paramsFor(engine(), source));
            // "A moment": far less than the backup takes.
            w.exec(engine() == Engine::SQLite ? QStringLiteral("PRAGMA busy_timeout = 300") : QStringLiteral("SET lock_timeout = 300"));
            for (int i = 1; !stop; ++i) {
                Transaction t(w);
                // The header amount equals its lines: save 5 writes 30 here and three lines of 10.
                w.exec(QStringLiteral("INSERT INTO JHOrder (OrderNo, RecordCount, Amount) VALUES (?, 3, ?)"), Params{orderNo(i), 6.0 * i});
                for (int line = 1; line <= 3; ++line)
                    w.exec(QStringLiteral("INSERT INTO JHOrderDetail (OrderNo, SerialNo, Quantity, Amount) VALUES (?, ?, 1, ?)"),
                           Params{orderNo(i), line, 2.0 * i});
                t.commit();
                // Set only after the commit, so a number read from saved stands for a save already
                // in the database.
                saved = i;
            }
        } catch (const DbError &e) {
            failure = e.text() + QLatin1Char(' ') + e.detail();
        }
    });
    // Waits until the workstation saved again, or failed.
    const auto awaitSave = [&] {
        const int now = saved;
        tavro::test::pollUntil([&] { return saved != now || !failure.isEmpty(); });
    };
    // Makes sure at least one save is committed before the starting count is taken.
    awaitSave();
    const int before = saved;
    int steps = 0;
    const QString file = backupFile(source + QStringLiteral(".dat"));
    db::backupAccount(*conn, source, file, [&](int done, int total) {
        // Saves go on at the start, the middle and the end of the copy.
        if (done == 0 || done == total / 2 || done == total)
            awaitSave();
        ++steps;
        return true;
    });
    const int after = saved;
    stop = true;
    workstation.join();
    ASSERT_EQ(failure, QString());
    EXPECT_GT(steps, 100);
    // Each of the three waits in the callback lets at least one more save through, hence three
    // more than before.
    EXPECT_GE(after, before + 3);

    const QString copy = track(uniqueDatabaseName(QStringLiteral("rst")));
    db::restoreAccount(*conn, file, copy);
    // Saves are numbered from 1 without gaps, so the count of headers in the copy is also the
    // number of its last save.
    const int kept = conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JHOrder")).toInt();
    EXPECT_GE(kept, before);
    EXPECT_LE(kept, after);
    auto original = openOn(engine(), source);
    for (const QString &t : original->tableNames()) {
        if (db::isUnfinishedMarker(t))
            continue;
        SCOPED_TRACE(t.toStdString());
        // The state after the kept-th save ("BULK" sorts before every save's number); the
        // workstation writes nothing else.
        const bool written = t.compare(QLatin1String("JHOrder"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("JHOrderDetail"), Qt::CaseInsensitive) == 0;
        // The condition is appended to the table name given to tableRows. With kept = 12 it reads
        // WHERE OrderNo<='W000012'; zero padding makes text order match number order.
        const QString upTo = written ? QStringLiteral(" WHERE OrderNo<='%1'").arg(orderNo(kept)) : QString();
        EXPECT_EQ(tableRows(*conn, t), tableRows(*original, t + upTo));
    }
}

TAVRO_INSTANTIATE_ENGINES(BackupTest);

// A backup made on one engine restores on the other and back again.
TEST(BackupAcrossEngines, SQLiteToPostgreSQLAndBack)
{
    if (!engineAvailable(Engine::PostgreSQL))
        GTEST_SKIP() << "no PostgreSQL server named in TAVRO_TEST_PG";
    // A plain TEST has no fixture, so it initializes the database layer and drops its databases
    // itself.
    db::init();
    Connection lite;
    lite.open(paramsFor(Engine::SQLite));
    Connection pg;
    pg.open(paramsFor(Engine::PostgreSQL));
    const QString liteSource = uniqueDatabaseName(QStringLiteral("xs"));
    const QString pgCopy = uniqueDatabaseName(QStringLiteral("xp"));
    const QString liteCopy = uniqueDatabaseName(QStringLiteral("xl"));
    const QString folder = freshFolder();
    const QString file1 = folder + liteSource + QStringLiteral(".dat");
    const QString file2 = folder + pgCopy + QStringLiteral(".dat");

    db::createAccountDatabase(lite, liteSource);
    populate(lite);
    db::backupAccount(lite, liteSource, file1);
    db::restoreAccount(pg, file1, pgCopy);
    expectSameRows(lite, pg);

    // Adds a row with Chinese text on the server after the first comparison, so the way back also
    // carries data written by PostgreSQL.
    pg.call(QStringLiteral("P_InsertUserLog"), Params{QStringLiteral("在服务器上"), QStringLiteral("m"), QStringLiteral("u"), QStringLiteral("c")});
    db::backupAccount(pg, pgCopy, file2);
    db::restoreAccount(lite, file2, liteCopy);
    expectSameRows(pg, lite);

    // Both connections step off their sets before the drops, as PostgreSQL refuses to drop a
    // database that is in use.
    lite.useDatabase(QString());
    lite.dropDatabase(liteSource);
    lite.dropDatabase(liteCopy);
    pg.useDatabase(QString());
    pg.dropDatabase(pgCopy);
}

} // namespace
