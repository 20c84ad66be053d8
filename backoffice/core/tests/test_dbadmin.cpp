/*
 * Drives the connect, use, drop, backup, restore and attach calls against a live scratch database
 * and checks both their results and the message boxes they raise. The tests share the session
 * connection `db()`, a second connection `conn`, the scratch set `dbName` and the recorder
 * `messages`, which come from the base fixture. Failures surface in three ways that callers must
 * tell apart: a false result, a thrown `DbError`, or a recorded box. The suite runs through the
 * engine instantiation at its end, so expectations that differ between PostgreSQL and SQLite
 * branch on `engine()`.
 */
#include "coretestsupport.h"
#include "tavro/core/config.h"
#include "tavro/platform/inifile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QScopeGuard>
#include <QApplication>
#include <QFile>

using namespace tavro;
using namespace tavro::core;

namespace {

class DbAdminTest : public coretest::SessionTest {
protected:
    void TearDown() override
    {
        // The resolver is set process-wide and its lambda refers to locals of the test that set
        // it, so it has to go once that test's body has returned. Clearing it before the base
        // teardown also keeps any connect made there from running the hook.
        setHostedServerResolver({});
        SessionTest::TearDown();
    }
    ConnectParams login() const { return tavro::test::paramsFor(engine()); }
    // Logs in with the engine's own user and password but lets the test choose server and
    // database, so a false result comes from the name under test and not from the login.
    bool connect(Connection &c, const QString &database, const QString &server)
    {
        const ConnectParams p = login();
        return ConnectServer(c, server, p.user, p.password, database);
    }
    bool connect(Connection &c, const QString &database) { return connect(c, database, login().server); }
    // The suffix is glued straight onto the set's name, so callers bring their own dot or dash:
    // ".dat" gives `<folder>/<dbName>.dat`. Having the set's name in it keeps files of tests on
    // different sets apart.
    QString scratchFile(const QString &name) const { return tavro::test::scratchFolder() + QLatin1Char('/') + dbName + name; }
    // One value fills both UserNo and UserCode. The values are bound as parameters, which is what
    // lets a name with an apostrophe such as O'Brien go in unescaped.
    void insertUser(Connection &c, const QString &no, const QString &name)
    {
        c.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES (?, ?, ?)"), Params{no, no, name});
    }
};

TEST_P(DbAdminTest, ConnectServerOpensTheRegistryOrAnAccountSetAndAnswersFalseOtherwise)
{
    Connection c;
    ASSERT_TRUE(connect(c, QString()));
    EXPECT_TRUE(c.currentDatabase().isEmpty());
    const QString name = scratchDatabaseName();
    // Creating a set works from a connection that has no set selected.
    c.createDatabase(name);

    ASSERT_TRUE(connect(c, name));
    EXPECT_EQ(c.currentDatabase(), name);
    // The registry's own name selects no account set: the connection opens and `currentDatabase()`
    // stays empty, just as with an empty name.
    EXPECT_TRUE(connect(c, QStringLiteral("MSDB")));
    EXPECT_TRUE(c.currentDatabase().isEmpty());
    EXPECT_FALSE(connect(c, QStringLiteral("NoSuchAccountSet")));
    // The connection was open from the call before. A failed connect leaves it closed, not still
    // attached to the earlier database.
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(connect(c, QStringLiteral("bad;name")));

    // One wait cursor is pushed by hand so that the test can see it taken off. With a single entry
    // on the stack, a null override cursor after the call means the stack is empty again.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ConnectParams p = login();
    EXPECT_TRUE(TestServerConnection(p.server, p.user, p.password, name));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(TestServerConnection(p.server, p.user, p.password, QStringLiteral("NoSuchAccountSet")));
    // A failed server test is told by its result alone; showing a box is left to the caller.
    EXPECT_TRUE(messages.shown.isEmpty());
}

// How long an operator-written query may read is a server setting of the program, a minute when
// missing or not a positive number.
TEST_P(DbAdminTest, TheQueryTimeLimitComesFromTheServerSettings)
{
    // Remembered before anything is written, because the file may only be removed at the end if
    // this test brought it into being.
    const bool existed = QFile::exists(configIniPath());
    IniFile settings(configIniPath());
    const struct {
        const char *value;
        int ms;
    } cases[] = {{nullptr, 60000}, {"5", 5000}, {"0", 60000}, {"x", 60000}};
    // A null value stands for a missing key. Each round opens a new connection after the setting
    // has changed, and the limit is read back in milliseconds: "5" gives 5000, while "0" and "x"
    // fall back to 60000.
    for (const auto &k : cases) {
        if (k.value)
            settings.WriteString(ini::ServerSection, ini::QueryTimeoutKey, QString::fromLatin1(k.value));
        else
            settings.DeleteKey(ini::ServerSection, ini::QueryTimeoutKey);
        Connection c;
        ASSERT_TRUE(connect(c, dbName));
        EXPECT_EQ(c.guardTimeoutMs(), k.ms) << (k.value ? k.value : "missing");
    }
    settings.DeleteKey(ini::ServerSection, ini::QueryTimeoutKey);
    if (!existed)
        QFile::remove(configIniPath());
}

TEST_P(DbAdminTest, AnEmptyServerNameIsTheEmbeddedEngine)
{
    // On PostgreSQL there is a server to name, so the empty name is checked on SQLite alone.
    if (engine() != tavro::test::Engine::SQLite)
        GTEST_SKIP() << "the embedded engine only";
    Connection c;
    ASSERT_TRUE(ConnectServer(c, QString(), QString(), QString(), QString()));
    // The caller gave no folder, so the connect has filled in the program's data folder by itself.
    EXPECT_EQ(c.params().dataFolder, dataDir());
    EXPECT_TRUE(TestServerConnection(QString(), QString(), QString(), QString()));
}

TEST_P(DbAdminTest, TheHostedServerHookMayRewriteTheLoginAndItsErrorsReachTheCaller)
{
    const ConnectParams real = login();
    // The hook gets all four login values by reference and may replace any of them. A name it does
    // not know passes through unchanged. It captures `real` by reference, so it must not be called
    // after this body ends.
    setHostedServerResolver([&](QString &server, QString &database, QString &user, QString &password) {
        if (server == QLatin1String("shop.hosted")) {
            server = real.server;
            database = dbName;
            user = real.user;
            password = real.password;
        } else if (server == QLatin1String("down.hosted")) {
            // Stands for a lookup that fails inside the hook. Unlike an unknown database, which
            // gives false, this error must pass through both connect calls, so that its text can
            // be shown to the user.
            throw DbError(QStringLiteral("中心参数文件不可用"));
        }
    });
    Connection c;
    // The made-up login "x"/"y" and the empty database are both replaced by the hook, so landing
    // in `dbName` shows that the rewritten values were the ones used.
    ASSERT_TRUE(ConnectServer(c, QStringLiteral("shop.hosted"), QStringLiteral("x"), QStringLiteral("y"), QString()));
    EXPECT_EQ(c.currentDatabase(), dbName);
    EXPECT_TRUE(TestServerConnection(QStringLiteral("shop.hosted"), QString(), QString(), QString()));
    EXPECT_THROW(ConnectServer(c, QStringLiteral("down.hosted"), QString(), QString(), QString()), DbError);
    EXPECT_THROW(TestServerConnection(QStringLiteral("down.hosted"), QString(), QString(), QString()), DbError);
}

TEST_P(DbAdminTest, UseAndDropDatabase)
{
    // Switching answers false for a missing set and for a malformed name alike, without throwing.
    EXPECT_FALSE(UseDatabase(db(), QStringLiteral("NoSuchAccountSet")));
    EXPECT_FALSE(UseDatabase(db(), QStringLiteral("x;drop")));
    EXPECT_TRUE(UseDatabase(db(), QStringLiteral("MSDB")));
    EXPECT_TRUE(UseDatabase(db(), dbName));
    // The database in use cannot go; the refusal reaches the caller.
    EXPECT_THROW(DropDatabase(db(), dbName), DbError);
    // Dropping is stricter than switching: a set that does not exist raises an error here, where
    // `UseDatabase` would have returned false.
    EXPECT_THROW(DropDatabase(db(), QStringLiteral("NoSuchAccountSet")), DbError);
    const QString name = scratchDatabaseName();
    db().createDatabase(name);
    EXPECT_TRUE(DropDatabase(db(), name));
    EXPECT_FALSE(db().databaseExists(name));
}

TEST_P(DbAdminTest, ConnectionAliveAndDatabaseVersion)
{
    EXPECT_TRUE(ConnectionAlive(db()));
    EXPECT_EQ(GetDatabaseVersion(db()), QString::number(db::latestSchemaVersion()));

    // A failing probe inside a transaction leaves the transaction usable.
    db().begin();
    // Takes away the table that the probe depends on. PostgreSQL refuses every further statement
    // in a transaction after one has failed, so the count that follows works only if the probe
    // contained its own failure.
    db().exec(QStringLiteral("DROP TABLE JBUser"));
    EXPECT_FALSE(ConnectionAlive(db()));
    EXPECT_GT(count(db(), QStringLiteral("XTUpgrade")), 0);
    // The rollback brings the dropped table back, and with it the positive answer.
    db().rollback();
    EXPECT_TRUE(ConnectionAlive(db()));

    Connection registryOnly;
    ASSERT_TRUE(connect(registryOnly, QString()));
    // An open connection is not enough: with no account set behind it the probe answers false, as
    // it does for a closed connection further down, and neither case throws.
    EXPECT_FALSE(ConnectionAlive(registryOnly));
    db().close();
    EXPECT_FALSE(ConnectionAlive(db()));
}

TEST_P(DbAdminTest, DbObjectExistsInTheCurrentTheRegistryAndOtherDatabases)
{
    db().exec(QStringLiteral("CREATE VIEW V_Users AS SELECT UserNo FROM JBUser"));
    // The registry tables must exist before the MSDB rows below can find ACCountInfo.
    db::ensureRegistry(db());
    Connection &other = otherDatabase(true);
    other.exec(QStringLiteral("CREATE TABLE OnlyThere (a INTEGER)"));
    const QString otherName = other.currentDatabase();

    // An empty database name means the current one. Object names ignore case, views count as
    // objects, and a malformed object name or an unknown database simply gives false.
    const struct {
        QString database;
        const char *object;
        bool exists;
    } cases[] = {
        {QString(), "JBUser", true},
        {QString(), "jbuser", true},
        {QString(), "V_Users", true},
        {QString(), "OnlyThere", false},
        {QString(), "JBUser;drop", false},
        {dbName, "XTSqlData", true},
        {QStringLiteral("MSDB"), "ACCountInfo", true},
        {QStringLiteral("MSDB"), "JBUser", false},
        {otherName, "OnlyThere", true},
        {otherName, "JBUser", false},
        {QStringLiteral("NoSuchAccountSet"), "JBUser", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DbObjectExists(db(), c.database, QString::fromLatin1(c.object)), c.exists) << c.database.toStdString() << "." << c.object;

    // A table dropped after its columns were looked up is gone.
    db().exec(QStringLiteral("CREATE TABLE Scratch (a INTEGER)"));
    EXPECT_TRUE(DbObjectExists(db(), QString(), QStringLiteral("Scratch")));
    EXPECT_FALSE(db().columnNames(QStringLiteral("Scratch")).isEmpty());
    db().exec(QStringLiteral("DROP TABLE Scratch"));
    EXPECT_FALSE(DbObjectExists(db(), QString(), QStringLiteral("Scratch")));
    // A malformed database name throws, whereas a malformed object name or a missing database
    // answers false.
    EXPECT_THROW(DbObjectExists(db(), QStringLiteral("x;drop"), QStringLiteral("JBUser")), DbError);
}

TEST_P(DbAdminTest, BackupAndRestoreRoundTrip)
{
    insertUser(db(), QStringLiteral("001"), QStringLiteral("O'Brien"));
    const QString file = scratchFile(QStringLiteral(".dat"));
    ASSERT_TRUE(BackupDatabase(db(), dbName, file));
    // A target that cannot be written is reported by the result, not by an exception.
    EXPECT_FALSE(BackupDatabase(db(), dbName, QStringLiteral("/no/such/folder/x.dat")));
    // With the table emptied, the user found at the end can have come only from the backup file.
    db().exec(QStringLiteral("DELETE FROM JBUser"));

    // The fixture's own second connection works in the set: a server names it and, once the user
    // agrees, ends it; the embedded engine has no server processes to ask about.
    const bool server = engine() == tavro::test::Engine::PostgreSQL;
    // The recorder replies No to the question. On the server that yields two boxes, the question
    // and then the notice that nothing was restored; on SQLite no box appears and the call
    // succeeds.
    messages.answers = {QMessageBox::No};
    EXPECT_EQ(KillDatabaseSessions(db(), dbName), !server);
    EXPECT_EQ(messages.shown.size(), server ? 2 : 0);
    if (server) {
        // No program recorded the fixture's connection: the question names none.
        EXPECT_EQ(messages.shown.at(0).text, QStringLiteral("有其他用户正在使用该帐套，要还原数据库必须断开，连接确实要断开吗？"));
        EXPECT_EQ(messages.last().text, NothingRestoredMessage);
        // Declining leaves the other session running; the Yes below is what ends it.
        EXPECT_TRUE(conn->ping());
        messages.answers = {QMessageBox::Yes};
        EXPECT_TRUE(KillDatabaseSessions(db(), dbName));
        EXPECT_FALSE(conn->ping());
        // Reopened without naming a set, so that this connection does not occupy the one about to
        // be restored.
        conn->open(tavro::test::paramsFor(engine()));
    } else {
        // The file is swapped whole, which the embedded engine refuses while a connection still
        // works in it: the fixture's own one leaves it, as a server session would be ended.
        conn->open(tavro::test::paramsFor(engine()));
    }
    // Drops the earlier boxes, so the empty check after the restore speaks for the restore alone.
    messages.clear();
    // A successful `KillDatabaseSessions` also takes the work session out of the set. It must be
    // selected again before `LookupField`, which is given no connection of its own.
    EXPECT_TRUE(db().currentDatabase().isEmpty());
    ASSERT_TRUE(RestoreDatabase(file, dbName, GetSqlServerDataDir()));
    EXPECT_TRUE(messages.shown.isEmpty());
    ASSERT_TRUE(UseDatabase(db(), dbName));
    EXPECT_EQ(LookupField(QStringLiteral("JBUser"), QStringLiteral("UserNo"), QStringLiteral("UserName"), QStringLiteral("001")),
              QStringLiteral("O'Brien"));
}

// A restore declined at its question, or refused for a program it cannot cut off, lets the set go
// before it says so: nothing holds the set while its box is shown, and the work session may end
// under the box (the server's idle limit, a network drop) without a hold left behind.
TEST_P(DbAdminTest, ARestoreThatDoesNotGoOnLetsTheSetGoBeforeItsBox)
{
    const bool server = engine() == tavro::test::Engine::PostgreSQL;
    const QString set = dbName.toLower();
    // Another computer's program has the set open; on the server the fixture's own second
    // connection works in it too, so the question is asked there.
    Connection registry;
    // A connection apart from `db()` and `conn`, because it has to go on reading the registry
    // after the work session has been cut off.
    registry.open(tavro::test::paramsFor(engine()));
    db::ensureRegistry(registry);
    registry.exec(QStringLiteral("INSERT INTO msdb.OpenSets (DBName, HostName, ProcessId, ProgramName, Heartbeat) VALUES (?, 'till-2', 1, 'QTTavro', GetDate())"),
               Params{set});
    // A guard, not closing statements, since a failed ASSERT returns early and the planted rows
    // would then outlive the test.
    const auto cleanup = qScopeGuard([&] {
        registry.exec(QStringLiteral("DELETE FROM msdb.OpenSets WHERE DBName=?"), Params{set});
        registry.exec(QStringLiteral("DELETE FROM msdb.SetRestores WHERE DBName=?"), Params{set});
    });
    // Taken while the session is still up: its process number is what `conn` later needs to end
    // it. SQLite has no such process.
    const QVariant workSession = server ? db().scalar(QStringLiteral("SELECT pg_backend_pid()")) : QVariant();
    // Runs `told` at the moment a plain OK box would appear, before the box is recorded. Boxes
    // with other buttons, such as the question, pass straight on to the recorder.
    struct AtTheBox : RecordingPresenter {
        std::function<void()> told;
        QMessageBox::StandardButton present(const MessageBoxRequest &request) override
        {
            if (request.buttons == QMessageBox::Ok)
                told();
            return RecordingPresenter::present(request);
        }
    } boxes;
    const ScopedMessagePresenter scope(&boxes);
    boxes.answers = {QMessageBox::No};
    QStringList namedAtTheBox;
    boxes.told = [&] {
        // Reads who is registered as restoring the set while the box is up. An empty text means
        // that no computer is named any more.
        namedAtTheBox << registry.scalar(QStringLiteral("SELECT COALESCE(HostName,'') FROM msdb.SetRestores WHERE DBName=?"), Params{set}).toString();
        if (server)
            conn->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), Params{workSession});
    };
    EXPECT_FALSE(KillDatabaseSessions(db(), dbName));
    ASSERT_EQ(boxes.shown.size(), server ? 2 : 1);
    if (server)
        EXPECT_EQ(boxes.last().text, NothingRestoredMessage);
    else
        EXPECT_THAT(boxes.last().text.toStdString(), ::testing::StartsWith("以下程序正在使用该帐套"));
    // A list with exactly one empty entry shows two things: one OK box came up, and the set had
    // already been let go by then.
    EXPECT_EQ(namedAtTheBox, QStringList{QString()});
    // Nothing holds it: named as another computer's restore, which only its lock keeps alive.
    registry.exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName='till-3', ProcessId=1 WHERE DBName=?"), Params{set});
    EXPECT_FALSE(db::setRestoreState(registry, set).restoring);
    // On the server this session was ended under the box, so it is opened afresh on the set before
    // the fixture's teardown runs.
    db().close();
    db().open(tavro::test::paramsFor(engine(), dbName));
}

TEST_P(DbAdminTest, RestoreFailureIsShownWithItsReason)
{
    EXPECT_FALSE(RestoreDatabase(scratchFile(QStringLiteral("-missing.dat")), dbName, GetSqlServerDataDir()));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("还原数据库失败！原因：")));
    // Being longer than the fixed prefix shows that an actual reason follows it.
    EXPECT_GT(messages.last().text.size(), QStringLiteral("还原数据库失败！原因：").size());
    EXPECT_EQ(messages.last().caption, QStringLiteral("错误"));
    EXPECT_EQ(messages.last().icon, QMessageBox::Critical);
    // The account set is untouched.
    EXPECT_TRUE(db().databaseExists(dbName));
}

TEST_P(DbAdminTest, AttachMakesAFileANewAccountSetAndNeverOverwritesOne)
{
    insertUser(db(), QStringLiteral("001"), QStringLiteral("O'Brien"));
    const QString file = scratchFile(QStringLiteral("-attach.dat"));
    ASSERT_TRUE(BackupDatabase(db(), dbName, file));
    const QString name = scratchDatabaseName();

    // The restored copy lands under a new name, and success raises no box.
    ASSERT_TRUE(AttachDatabase(file, QString(), name));
    EXPECT_TRUE(messages.shown.isEmpty());
    ConnectParams p = login();
    p.database = name;
    Connection attached;
    attached.open(p);
    EXPECT_EQ(attached.scalar(QStringLiteral("SELECT UserName FROM JBUser WHERE UserNo='001'")).toString(), QStringLiteral("O'Brien"));

    // A second attach under the same name is refused and leaves the set as it was.
    attached.exec(QStringLiteral("DELETE FROM JBUser"));
    EXPECT_FALSE(AttachDatabase(file, QString(), name));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("附加数据库失败！原因：")));
    EXPECT_EQ(messages.last().caption, QStringLiteral("错误"));
    EXPECT_EQ(count(attached, QStringLiteral("JBUser")), 0);

    // A file that is no database leaves nothing behind.
    const QString junk = scratchFile(QStringLiteral("-junk.dat"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    // The same unused name serves every bad file from here on, so a set left behind by one of them
    // would be noticed.
    const QString second = scratchDatabaseName();
    EXPECT_FALSE(AttachDatabase(junk, QString(), second));
    EXPECT_FALSE(db().databaseExists(second));
    EXPECT_FALSE(AttachDatabase(scratchFile(QStringLiteral("-none.dat")), QString(), second));
    EXPECT_FALSE(db().databaseExists(second));

    // Neither an empty file nor a database that is no account set of a known version is taken.
    const QString empty = scratchFile(QStringLiteral("-empty.dat"));
    // Opening for writing creates the file with no bytes, and the temporary closes it at once.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString foreign = scratchFile(QStringLiteral("-foreign.dat"));
    const QString newer = scratchFile(QStringLiteral("-newer.dat"));
    {
        // The block closes both connections before the files are handed to the attach.
        ConnectParams fp;
        fp.server = QStringLiteral(".");
        fp.file = foreign;
        Connection f;
        f.open(fp);
        f.exec(QStringLiteral("CREATE TABLE Something (X INTEGER)"));
        ASSERT_TRUE(QFile::copy(file, newer));
        fp.file = newer;
        Connection n;
        n.open(fp);
        // Otherwise a good backup, it claims a schema one version above the latest this program
        // knows.
        n.exec(QStringLiteral("INSERT INTO XTUpgrade (CurrVersion) VALUES (?)"), Params{db::latestSchemaVersion() + 1});
    }
    for (const QString &bad : {empty, foreign, newer}) {
        SCOPED_TRACE(bad.toStdString());
        // Cleared in every round, so that the count of one applies to the file at hand.
        messages.shown.clear();
        EXPECT_FALSE(AttachDatabase(bad, QString(), second));
        EXPECT_FALSE(db().databaseExists(second));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("附加数据库失败！原因：")));
    }
}

// `TEST_P` bodies run nothing until they are instantiated; this gives the fixture its engines.
TAVRO_INSTANTIATE_ENGINES(DbAdminTest);

} // namespace
