#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/test/engines.h"
#include "tavro/test/privatepg.h"

#include "../src/pgconnect.h"
#include "tavro/test/waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tavro;
using namespace tavro::test;

namespace {

// A login of the test server and whether it may make roles.
struct Login {
    PgLogin login;
    bool makesRoles;
    const char *name;
};

ConnectParams loginParams(const Login &login, const QString &serverDatabase)
{
    return pgLoginParams(login.login, serverDatabase);
}

// The test command makes the logins: without them these cases skip, and fail under CI.
bool loginsGiven()
{
    const bool given = pgLoginGiven(PgLogin::Owner) && pgLoginGiven(PgLogin::Roles);
    if (!given && qEnvironmentVariableIsSet("CI"))
        ADD_FAILURE() << "TAVRO_TEST_PG_OWNER_USER and TAVRO_TEST_PG_ROLES_USER name no logins";
    return given;
}

// The set's reader, its rights and what reaches past them, seen by the superuser.
class ReaderTest : public EngineTest {
protected:
    void SetUp() override
    {
        if (engine() != Engine::PostgreSQL)
            GTEST_SKIP() << "the reader is the server's";
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        conn->execSchema(QStringLiteral("CREATE TABLE Item (Code VARCHAR(20) NOT NULL PRIMARY KEY, Name VARCHAR(50), Qty {DOUBLE});"
                                        "CREATE VIEW ItemView AS SELECT Code, Qty * 2 AS Twice FROM Item"));
        conn->exec(QStringLiteral("INSERT INTO Item (Code, Name, Qty) VALUES ('001', 'a', 1), ('002', 'b', 2)"));
    }
    void TearDown() override
    {
        for (const QString &db : m_serverDatabases) {
            try {
                conn->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db));
            } catch (const DbError &) {
            }
        }
        EngineTest::TearDown();
    }

    QString readerOf(Connection &c, const QString &set)
    {
        return c.scalar(QStringLiteral("SELECT 'tavro_reader_' || d.oid || '_' || n.oid FROM pg_database d, pg_namespace n "
                                       "WHERE d.datname=current_database() AND n.nspname=?"),
                        Params{set.toLower()})
            .toString();
    }

    // A server database of this case, dropped at its end.
    QString serverDatabase(const QString &tag)
    {
        const QString name = QStringLiteral("tavro_rd_%1_%2").arg(QCoreApplication::applicationPid()).arg(tag);
        conn->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        m_serverDatabases << name;
        return name;
    }

    // A set "shop" with two goods in a server database of the login's own.
    std::unique_ptr<Connection> shopIn(const Login &login, const QString &serverDb)
    {
        auto c = std::make_unique<Connection>();
        c->open(loginParams(login, serverDb));
        if (!c->databaseExists(QStringLiteral("shop")))
            c->createDatabase(QStringLiteral("shop"));
        c->useDatabase(QStringLiteral("shop"));
        c->execSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS Item (Code VARCHAR(20) NOT NULL PRIMARY KEY, Qty {DOUBLE})"));
        c->exec(QStringLiteral("DELETE FROM Item"));
        c->exec(QStringLiteral("INSERT INTO Item (Code, Qty) VALUES ('001', 1), ('002', 2)"));
        return c;
    }

    // The superuser on another server database.
    std::unique_ptr<Connection> adminOn(const QString &serverDb)
    {
        auto c = std::make_unique<Connection>();
        c->open(loginParams(Login{PgLogin::Superuser, true, "superuser"}, serverDb));
        return c;
    }

    // The set "shop" of a login in a server database of its own (tag and the login's name) with
    // its reader, made by the superuser there where the login may not make roles.
    struct ShopAndAdmin {
        QString serverDb;
        std::unique_ptr<Connection> shop, admin;
    };
    ShopAndAdmin shopWithReader(const Login &login, const QString &tag)
    {
        const QString serverDb = serverDatabase(tag + QString::fromLatin1(login.name));
        ShopAndAdmin out{serverDb, shopIn(login, serverDb), adminOn(serverDb)};
        if (const QString statements = out.shop->prepareGuardedReads(); !statements.isEmpty())
            out.admin->execBatch(statements);
        return out;
    }

    // Waits until the set's reader has as many sessions as wanted (only those in a read's
    // pg_sleep when sleeping): the server drops a closed or ended session a moment later.
    void readerSessionsReach(Connection &c, int wanted, bool sleeping = false)
    {
        const QString sql = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name=?") +
                            (sleeping ? QStringLiteral(" AND state='active' AND query LIKE '%pg_sleep%'") : QString());
        const Params name{QStringLiteral("tavro-reader:") + dbName.toLower()};
        tavro::test::pollUntil([&] { return c.scalar(sql, name).toInt() == wanted; });
    }

    QStringList m_serverDatabases;
};

TEST_P(ReaderTest, TheReaderIsALoginOfItsOwnThatMayOnlyReadItsSet)
{
    EXPECT_EQ(conn->prepareGuardedReads(), QString());
    const QString role = readerOf(*conn, dbName);
    const QString set = dbName.toLower();
    const Dataset r = conn->query(
        QStringLiteral("SELECT rolcanlogin, rolsuper, rolcreaterole, rolcreatedb, rolreplication, rolbypassrls, rolinherit, "
                       "EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member=r.oid OR m.roleid=r.oid) AS member, "
                       "has_schema_privilege(rolname, ?, 'USAGE') AS uses, has_schema_privilege(rolname, ?, 'CREATE') AS creates, "
                       "has_table_privilege(rolname, ?, 'SELECT') AS reads, has_table_privilege(rolname, ?, 'SELECT') AS readsview, "
                       "has_table_privilege(rolname, ?, 'INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') AS writes, "
                       "has_table_privilege(rolname, ?, 'SELECT') AS key, has_schema_privilege(rolname, 'msdb', 'USAGE') AS registry, "
                       "has_database_privilege(rolname, current_database(), 'TEMP') AND false AS tmp, rolpassword LIKE 'SCRAM-SHA-256$%' AS scram "
                       "FROM pg_authid r WHERE rolname=?"),
        Params{set, set, set + QStringLiteral(".item"), set + QStringLiteral(".itemview"), set + QStringLiteral(".item"),
               set + QStringLiteral(".tavro_reader_key"), role});
    ASSERT_EQ(r.rowCount(), 1) << role.toStdString();
    for (const char *yes : {"rolcanlogin", "uses", "reads", "readsview", "scram"})
        EXPECT_TRUE(r.value(0, QLatin1String(yes)).toBool()) << yes;
    for (const char *no : {"rolsuper", "rolcreaterole", "rolcreatedb", "rolreplication", "rolbypassrls", "rolinherit", "member", "creates", "writes",
                           "key", "registry"})
        EXPECT_FALSE(r.value(0, QLatin1String(no)).toBool()) << no;
    // The read runs as the reader itself, read-only, on a session of its own.
    const Dataset in = conn->queryGuarded(QStringLiteral("SELECT session_user AS s, current_user AS u, current_setting('transaction_read_only') AS ro, "
                                                         "pg_backend_pid() AS pid"));
    EXPECT_EQ(in.text(QStringLiteral("s")), role);
    EXPECT_EQ(in.text(QStringLiteral("u")), role);
    EXPECT_EQ(in.text(QStringLiteral("ro")), QStringLiteral("on"));
    EXPECT_NE(in.value(0, QStringLiteral("pid")), conn->scalar(QStringLiteral("SELECT pg_backend_pid()")));
    // The password lives in a table of the set only its owner reads, which the set's tables leave out.
    EXPECT_FALSE(conn->tableNames().contains(QStringLiteral("tavro_reader_key")));
    const QString secret = conn->scalar(QStringLiteral("SELECT Secret FROM tavro_reader_key WHERE RoleName=?"), Params{role}).toString();
    EXPECT_GE(secret.size(), 40);
    EXPECT_FALSE(conn->scalar(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname=?"), Params{role}).toString().contains(secret));
    EXPECT_EQ(thrownBy([&] { conn->queryGuarded(QStringLiteral("SELECT Secret FROM tavro_reader_key")); }).kind(), DbError::Kind::Refused);
    // A table an upgrade makes later is read too; doing it again changes nothing.
    conn->exec(QStringLiteral("CREATE TABLE Later (Code VARCHAR(20))"));
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Later")).value(0, 0).toInt(), 0);
    EXPECT_EQ(conn->prepareGuardedReads(), QString());
    EXPECT_EQ(readerOf(*conn, dbName), role);
    // Dropping the set drops its reader.
    conn->useDatabase(QString());
    conn->dropDatabase(dbName);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname=?"), Params{role}).toInt(), 0);
    conn->createDatabase(dbName);
}

// Values come back from the reader as an ordinary read gives them.
TEST_P(ReaderTest, ReadsGiveTheValuesAnOrdinaryReadGives)
{
    const QString text = QStringLiteral(
        "SELECT CAST('2026-01-05 10:11:12' AS TIMESTAMP) AS ts, CAST('2026-01-05 10:11:12.5+08' AS TIMESTAMPTZ) AS tz, "
        "CAST('2026-02-03' AS DATE) AS d, CAST('10:11:12' AS TIME) AS t, CAST(1.25 AS NUMERIC(10, 2)) AS n, CAST(2.5 AS DOUBLE PRECISION) AS f, "
        "CAST(-5 AS BIGINT) AS neg, CAST(5 AS BIGINT) AS pos, CAST(7 AS SMALLINT) AS small, true AS b, CAST('ab' AS BYTEA) AS bin, "
        "CAST('文字' AS VARCHAR(10)) AS v, CAST(NULL AS INTEGER) AS nul, CAST(NULL AS TIMESTAMP) AS nults, CAST('{\"a\": 1}' AS JSON) AS j, "
        "CAST(3 AS OID) AS o, Code FROM Item WHERE Code=?");
    const Dataset plain = conn->query(text, Params{QStringLiteral("002")});
    const Dataset guarded = conn->queryGuarded(text, Params{QStringLiteral("002")});
    ASSERT_EQ(guarded.rowCount(), 1);
    ASSERT_EQ(guarded.fieldNames(), plain.fieldNames());
    for (int c = 0; c < plain.fieldCount(); ++c) {
        EXPECT_EQ(guarded.fieldType(c), plain.fieldType(c)) << plain.fieldName(c).toStdString();
        EXPECT_EQ(guarded.value(0, c), plain.value(0, c)) << plain.fieldName(c).toStdString();
        EXPECT_EQ(guarded.value(0, c).metaType(), plain.value(0, c).metaType()) << plain.fieldName(c).toStdString();
    }
}

// Every login a shop's server may give runs operator texts: the superuser and a login that may
// make roles make the reader themselves; a login that may only create databases (the owner of
// its database, as hosted servers give) is refused until an administrator has run the statements
// shown once, which carry the password's verifier and never the password. Afterwards the program
// has changed nothing shared: another login calls set_config and dumps the database.
TEST_P(ReaderTest, EveryLoginRunsOperatorTexts)
{
    if (!loginsGiven())
        GTEST_SKIP() << "TAVRO_TEST_PG_OWNER_USER and TAVRO_TEST_PG_ROLES_USER name no logins";
    for (const Login &login : {Login{PgLogin::Superuser, true, "superuser"}, Login{PgLogin::Roles, true, "roles"}, Login{PgLogin::Owner, false, "owner"}}) {
        SCOPED_TRACE(login.name);
        const QString serverDb = serverDatabase(QString::fromLatin1(login.name));
        {
            auto shop = shopIn(login, serverDb);
            const QString statements = shop->prepareGuardedReads();
            if (login.makesRoles) {
                EXPECT_EQ(statements, QString());
            } else {
                EXPECT_TRUE(statements.startsWith(QStringLiteral("CREATE ROLE "))) << statements.toStdString();
                EXPECT_TRUE(statements.contains(QStringLiteral("PASSWORD 'SCRAM-SHA-256$"))) << statements.toStdString();
                const QString secret = shop->scalar(QStringLiteral("SELECT Secret FROM tavro_reader_key")).toString();
                EXPECT_FALSE(secret.isEmpty());
                EXPECT_FALSE(statements.contains(secret));
                // Refused with the statements the first time, without them afterwards.
                const DbError first = thrownBy([&] { shop->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")); });
                EXPECT_EQ(first.kind(), DbError::Kind::Refused);
                EXPECT_TRUE(first.text().contains(QStringLiteral("CREATE ROLE"))) << first.text().toStdString();
                const DbError again = thrownBy([&] { shop->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")); });
                EXPECT_EQ(again.kind(), DbError::Kind::Refused);
                EXPECT_FALSE(again.text().contains(QStringLiteral("CREATE ROLE"))) << again.text().toStdString();
                // The administrator runs them.
                auto admin = adminOn(serverDb);
                admin->execBatch(statements);
            }
        }
        auto shop = shopIn(login, serverDb);
        EXPECT_EQ(shop->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 2);
        EXPECT_EQ(shop->queryGuarded(QStringLiteral("SELECT session_user AS s")).text(QStringLiteral("s")), readerOf(*shop, QStringLiteral("shop")));
        EXPECT_EQ(shop->prepareGuardedReads(), QString());
        shop->close();
        // Another login of the server, after the program ran: its settings and its dump work.
        for (const Login &other : {Login{PgLogin::Superuser, true, "superuser"}, Login{PgLogin::Roles, true, "roles"}, Login{PgLogin::Owner, false, "owner"}}) {
            Connection c;
            c.open(loginParams(other, serverDb));
            EXPECT_EQ(c.scalar(QStringLiteral("SELECT set_config('application_name', 'other', false)")).toString(), QStringLiteral("other"));
        }
        const ConnectParams p = loginParams(login, serverDb);
        QProcess dump;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), p.password);
        dump.setProcessEnvironment(env);
        // The newest server's tools, as scripts/pg-server.sh takes them.
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        dump.start(versions.isEmpty() ? QStringLiteral("pg_dump") : QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(versions.last()),
                   {QStringLiteral("-h"), p.server.section(QLatin1Char(':'), 0, 0), QStringLiteral("-p"), p.server.section(QLatin1Char(':'), 1),
                    QStringLiteral("-U"), p.user, QStringLiteral("-n"), QStringLiteral("shop"), QStringLiteral("-T"), QStringLiteral("shop.tavro_reader_key"),
                    serverDb});
        EXPECT_TRUE(dump.waitForStarted(-1)) << "pg_dump";
        if (dump.state() != QProcess::NotRunning) {
            dump.waitForFinished(-1);
            EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
            EXPECT_TRUE(dump.readAllStandardOutput().contains("CREATE TABLE shop.item"));
        }
    }
}

// The reader's login failing is told as the server tells it; only a password the server refused
// itself gets the role a new one, and only where the login may give it: a login that may not
// keeps the stored password, so the statement its administrator was shown stays good however
// often and from wherever the reads are tried meanwhile.
TEST_P(ReaderTest, AFailedReaderLoginDrawsNoPasswordUnlessTheServerRefusedIt)
{
    if (!loginsGiven())
        GTEST_SKIP() << "TAVRO_TEST_PG_OWNER_USER and TAVRO_TEST_PG_ROLES_USER name no logins";
    for (const Login &login : {Login{PgLogin::Roles, true, "roles"}, Login{PgLogin::Owner, false, "owner"}}) {
        SCOPED_TRACE(login.name);
        ShopAndAdmin set = shopWithReader(login, QStringLiteral("fail_"));
        const QString &serverDb = set.serverDb;
        auto &shop = set.shop;
        auto &admin = set.admin;
        const QString role = readerOf(*shop, QStringLiteral("shop"));
        const auto secret = [&] { return shop->scalar(QStringLiteral("SELECT Secret FROM tavro_reader_key")).toString(); };
        const auto count = [&] { return shop->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(); };
        const QString first = secret();
        EXPECT_EQ(count(), 2);

        // The server lets the role in no more (a connection limit, as "too many clients" at a
        // busy hour): each read says so, in the server's words, and the password stays.
        admin->exec(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT 0").arg(role));
        admin->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename=?"), Params{role});
        for (int i = 0; i < 2; ++i) {
            const DbError e = thrownBy([&] { count(); });
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("无法以只读角色连接服务器："))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("too many connections"))) << e.text().toStdString();
        }
        EXPECT_EQ(secret(), first);
        admin->exec(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT -1").arg(role));
        EXPECT_EQ(count(), 2);

        // The server refuses the password itself (someone changed it).
        admin->exec(QStringLiteral("ALTER ROLE %1 PASSWORD 'changed by hand'").arg(role));
        admin->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename=?"), Params{role});
        if (login.makesRoles) {
            EXPECT_EQ(count(), 2);
            EXPECT_NE(secret(), first);
            continue;
        }
        const DbError refused = thrownBy([&] { count(); });
        EXPECT_EQ(refused.kind(), DbError::Kind::Refused);
        EXPECT_TRUE(refused.text().contains(QStringLiteral("ALTER ROLE ") + role + QStringLiteral(" PASSWORD 'SCRAM-SHA-256$")))
            << refused.text().toStdString();
        // Tried again, here and at another workstation, before the administrator comes.
        EXPECT_EQ(thrownBy([&] { count(); }).kind(), DbError::Kind::Refused);
        {
            auto other = shopIn(login, serverDb);
            EXPECT_EQ(thrownBy([&] { other->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")); }).kind(), DbError::Kind::Refused);
        }
        EXPECT_EQ(secret(), first);
        // The statement shown first still lets the reader in.
        admin->execBatch(refused.detail());
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(secret(), first);
    }
}

// A set of the same name in another server database has a reader of its own, which reads nothing
// of the first, and whose login cannot become the first's reader.
TEST_P(ReaderTest, ASameNamedSetOfAnotherDatabaseCannotReadTheFirst)
{
    if (!loginsGiven())
        GTEST_SKIP() << "TAVRO_TEST_PG_ROLES_USER names no login";
    const Login roles{PgLogin::Roles, true, "roles"};
    const QString firstDb = serverDatabase(QStringLiteral("first")), secondDb = serverDatabase(QStringLiteral("second"));
    auto first = shopIn(roles, firstDb);
    ASSERT_EQ(first->prepareGuardedReads(), QString());
    Connection second;
    second.open(loginParams(Login{PgLogin::Owner, false, "owner"}, secondDb));
    second.createDatabase(QStringLiteral("shop"));
    second.useDatabase(QStringLiteral("shop"));
    second.execSchema(QStringLiteral("CREATE TABLE Item (Code VARCHAR(20))"));
    adminOn(secondDb)->execBatch(second.prepareGuardedReads());
    EXPECT_EQ(second.queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 0);
    const QString firstReader = readerOf(*first, QStringLiteral("shop")), secondReader = readerOf(second, QStringLiteral("shop"));
    EXPECT_NE(firstReader, secondReader);
    EXPECT_FALSE(first->scalar(QStringLiteral("SELECT pg_has_role(?, ?, 'MEMBER')"), Params{pgLoginParams(PgLogin::Owner, secondDb).user, firstReader}).toBool());
    // The second set's reader, logged in on the first database, reads nothing of its set.
    ConnectParams p = loginParams(roles, firstDb);
    p.user = secondReader;
    p.password = second.scalar(QStringLiteral("SELECT Secret FROM tavro_reader_key")).toString();
    Connection intruder;
    intruder.open(p);
    EXPECT_TRUE(thrownBy([&] { intruder.scalar(QStringLiteral("SELECT count(*) FROM shop.item")); }).text().contains(QStringLiteral("permission denied")));
}

// A reader the administrator gave more than the program does is refused, not used: a role of its
// own or members, another database, rights beyond reading, powers.
TEST_P(ReaderTest, AReaderThatReachesElsewhereIsRefused)
{
    ASSERT_EQ(conn->prepareGuardedReads(), QString());
    const QString role = readerOf(*conn, dbName);
    const QString login = conn->scalar(QStringLiteral("SELECT session_user")).toString();
    conn->exec(QStringLiteral("CREATE ROLE tavro_reach_%1 NOLOGIN").arg(QCoreApplication::applicationPid()));
    const QString extra = QStringLiteral("tavro_reach_%1").arg(QCoreApplication::applicationPid());
    const struct {
        QString grant, undo;
    } cases[] = {
        {QStringLiteral("GRANT %1 TO %2").arg(role, extra), QStringLiteral("REVOKE %1 FROM %2").arg(role, extra)},
        {QStringLiteral("GRANT %1 TO %2").arg(extra, role), QStringLiteral("REVOKE %1 FROM %2").arg(extra, role)},
        {QStringLiteral("GRANT CONNECT ON DATABASE postgres TO %1").arg(role), QStringLiteral("REVOKE CONNECT ON DATABASE postgres FROM %1").arg(role)},
        {QStringLiteral("GRANT USAGE ON SCHEMA msdb TO %1").arg(role), QStringLiteral("REVOKE USAGE ON SCHEMA msdb FROM %1").arg(role)},
        {QStringLiteral("GRANT UPDATE ON Item TO %1").arg(role), QStringLiteral("REVOKE UPDATE ON Item FROM %1").arg(role)},
        {QStringLiteral("ALTER ROLE %1 CREATEDB").arg(role), QStringLiteral("ALTER ROLE %1 NOCREATEDB").arg(role)},
    };
    for (const auto &k : cases) {
        conn->exec(k.grant);
        Connection c;
        c.open(paramsFor(engine(), dbName));
        const DbError e = thrownBy([&] { c.queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")); });
        EXPECT_EQ(e.kind(), DbError::Kind::Refused) << k.grant.toStdString();
        EXPECT_TRUE(e.text().contains(role)) << e.text().toStdString();
        conn->exec(k.undo);
        Connection d;
        d.open(paramsFor(engine(), dbName));
        EXPECT_EQ(d.queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 2) << k.undo.toStdString();
    }
    conn->exec(QStringLiteral("DROP ROLE ") + extra);
    Q_UNUSED(login);
}

// Forwards a loopback port to the test server, the server's side slowed to a trickle: rows the
// server has finished still take their time to arrive.
class SlowProxy {
public:
    explicit SlowProxy(const QString &server, int bytesPerMs) : m_bytesPerMs(bytesPerMs)
    {
        m_target.sin_family = AF_INET;
        m_target.sin_port = htons(quint16(server.section(QLatin1Char(':'), 1).toInt()));
        inet_pton(AF_INET, server.section(QLatin1Char(':'), 0, 0).toLatin1().constData(), &m_target.sin_addr);
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 8);
        m_accept = std::thread([this] { acceptLoop(); });
    }
    ~SlowProxy()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_accept.join();
        for (std::thread &t : m_pumps)
            t.join();
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                return;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            // A small window on the server's side, so that the server waits for the trickle.
            const int small = 8192;
            ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
            if (::connect(server, reinterpret_cast<const sockaddr *>(&m_target), sizeof m_target) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            m_pumps.emplace_back([this, client, server] { pump(client, server); });
        }
    }
    void pump(int client, int server)
    {
        std::vector<char> buf(65536);
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!m_stop) {
            if (::poll(fds, 2, 50) < 0)
                break;
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                // From the server, a slice per millisecond.
                const size_t want = i == 1 ? size_t(m_bytesPerMs) : buf.size();
                const ssize_t n = ::read(fds[i].fd, buf.data(), want);
                if (n <= 0) {
                    done = true;
                    break;
                }
                for (ssize_t off = 0; off < n;) {
                    const ssize_t w = ::write(fds[1 - i].fd, buf.data() + off, size_t(n - off));
                    if (w <= 0) {
                        done = true;
                        break;
                    }
                    off += w;
                }
                if (i == 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (done)
                break;
        }
        ::close(client);
        ::close(server);
    }

    sockaddr_in m_target{};
    int m_listen = -1;
    int m_port = 0;
    int m_bytesPerMs = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_accept;
    std::vector<std::thread> m_pumps;
};

// The guard's end checks every result: rows the server has finished but whose transfer outlasts
// the limit come whole or as the time limit, a reader's session that ends between or during
// reads is made again, and the workstation goes on reading and writing every time.
TEST_P(ReaderTest, AReadThatFailsLeavesTheWorkstationGoingOn)
{
    ASSERT_EQ(conn->prepareGuardedReads(), QString());
    SlowProxy proxy(paramsFor(engine()).server, 4096);
    ConnectParams p = paramsFor(engine(), dbName);
    p.server = proxy.address();
    Connection slow;
    slow.open(p);
    slow.setGuardTimeoutMs(500);
    const QString wide = QStringLiteral("SELECT g AS n, repeat('x', 2000) AS pad FROM generate_series(1, 3000) g");
    int timedOut = 0;
    for (int run = 0; run < 4; ++run) {
        QElapsedTimer t;
        t.start();
        try {
            EXPECT_EQ(slow.queryGuarded(wide).rowCount(), 3000);
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::Kind::TimedOut) << e.text().toStdString() << " " << e.detail().toStdString();
            ++timedOut;
        }
        EXPECT_EQ(slow.queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 2) << run;
        slow.exec(QStringLiteral("UPDATE Item SET Qty=Qty+1 WHERE Code='001'"));
        EXPECT_FALSE(slow.inTransaction());
    }
    EXPECT_GT(timedOut, 0) << "the transfer never outlasted the limit";
    // An administrator ends the reader's session between reads, and during one.
    const auto endReader = [&] {
        return conn->scalar(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name=?"),
                            Params{QStringLiteral("tavro-reader:") + dbName.toLower()})
            .toInt();
    };
    Connection c;
    c.open(paramsFor(engine(), dbName));
    c.setGuardTimeoutMs(5000);
    EXPECT_EQ(c.queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 2);
    slow.close();
    readerSessionsReach(*conn, 1);
    EXPECT_EQ(endReader(), 1);
    readerSessionsReach(*conn, 0);
    EXPECT_EQ(c.queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 2);
    // Ended during a read that only the guard's limit would stop otherwise: the read fails as a
    // lost session, not as the time limit.
    c.setGuardTimeoutMs(120000);
    std::thread ender([&] {
        Connection admin;
        admin.open(paramsFor(engine(), dbName));
        readerSessionsReach(admin, 1, true);
        admin.scalar(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name=?"),
                     Params{QStringLiteral("tavro-reader:") + dbName.toLower()});
    });
    const DbError ended = thrownBy([&] { c.queryGuarded(QStringLiteral("SELECT pg_sleep(100) AS s")); });
    ender.join();
    EXPECT_NE(ended.kind(), DbError::Kind::Refused) << ended.text().toStdString();
    EXPECT_NE(ended.kind(), DbError::Kind::TimedOut) << ended.text().toStdString();
    c.setGuardTimeoutMs(5000);
    EXPECT_EQ(c.queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 2);
    c.exec(QStringLiteral("UPDATE Item SET Qty=Qty+1 WHERE Code='002'"));
}

// A read cannot hold the program's own locks: while a long read holds whatever it may take (the
// record-key lock's old advisory key, spelled with U&, among them), another workstation draws
// keys of the same table at once.
TEST_P(ReaderTest, AReadCannotHoldTheProgramsLocks)
{
    ASSERT_EQ(conn->prepareGuardedReads(), QString());
    // An advisory lock is refused under any spelling; a read still holds its table while it runs.
    EXPECT_EQ(thrownBy([&] {
                  conn->queryGuarded(QStringLiteral("SELECT U&\"pg_\\0061dvisory_lock\"(74370002, hashtext(?)) AS l"),
                                     Params{dbName.toLower() + QStringLiteral(".item")});
              }).text(),
              QStringLiteral("查询不能调用函数pg_advisory_lock！"));
    std::thread reader([&] {
        Connection c;
        c.open(paramsFor(engine(), dbName));
        c.setGuardTimeoutMs(120000);
        try {
            c.queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item, pg_sleep(100) s WHERE Code <> ?"), Params{dbName.toLower()});
        } catch (const DbError &) {
        }
    });
    // While the read is seen running, the draw waits for no lock (lock_timeout would refuse it).
    readerSessionsReach(*conn, 1, true);
    conn->begin();
    conn->exec(QStringLiteral("SET LOCAL lock_timeout = 1000"));
    conn->lockKeyDraw(QStringLiteral("Item"));
    conn->exec(QStringLiteral("INSERT INTO Item (Code, Qty) VALUES ('003', 3)"));
    conn->commit();
    readerSessionsReach(*conn, 1, true);
    conn->scalar(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name=?"),
                 Params{QStringLiteral("tavro-reader:") + dbName.toLower()});
    reader.join();
}

// A refused login is told apart by the server's state for it (invalid_password), which libpq
// gives in its verbose wording, not by the server's words, which follow its message language.
TEST(ReaderLogin, APasswordRefusalIsKnownByItsStateInEveryLanguage)
{
    const struct {
        const char *message;
        bool refused;
        const char *shown;
    } cases[] = {
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28P01: password authentication failed for user \"r\"\n"
         "LOCATION:  auth_failed, auth.c:334\n",
         true, "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28P01: password authentication failed for user \"r\""},
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28P01: Passwort-Authentifizierung für Benutzer »r« fehlgeschlagen\n"
         "LOCATION:  auth_failed, auth.c:334\n",
         true, "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28P01: Passwort-Authentifizierung für Benutzer »r« fehlgeschlagen"},
        {"连接到服务器 \"127.0.0.1\"，端口 5432 失败：致命错误:  28P01: 用户 \"r\" Password 认证失败\n位置：  auth_failed, auth.c:334",
         true, "连接到服务器 \"127.0.0.1\"，端口 5432 失败：致命错误:  28P01: 用户 \"r\" Password 认证失败"},
        // one address refused, the next one too: still the password
        {"connection to server at \"localhost\" (::1), port 5432 failed: FATAL:  28P01: x\nconnection to server at \"localhost\" (127.0.0.1), "
         "port 5432 failed: FATAL:  28P01: x",
         true, nullptr},
        // the role's connection limit, a full server, no entry for the host, a role that may not log in
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  53300: too many connections for role \"r\"", false, nullptr},
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  53300: sorry, too many clients already", false, nullptr},
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28000: no pg_hba.conf entry for host \"10.0.0.1\"", false, nullptr},
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28000: role \"r\" is not permitted to log in", false, nullptr},
        // the English words without the state are no proof
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password authentication failed for user \"r\"", false, nullptr},
        {"connection to server at \"h\" (10.0.0.1), port 5432 failed: Connection refused", false, nullptr},
    };
    for (const auto &c : cases) {
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(pgconnect::passwordRefused(message), c.refused) << c.message;
        if (c.shown)
            EXPECT_EQ(pgconnect::shownText(message), QString::fromUtf8(c.shown));
    }
}

// On a server whose messages are in Chinese, a password it refuses still gets the reader a new
// one, and a login it only turned away (the role's connection limit) still does not.
TEST(ReaderLoginOnPostgreSQL, AServerSpeakingChineseIsUnderstood)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/postgresql")))
        GTEST_SKIP() << "no PostgreSQL server here";
    if (QDir(QStringLiteral("/usr/share/locale/zh_CN/LC_MESSAGES")).entryList({QStringLiteral("postgres-*.mo")}).isEmpty())
        GTEST_SKIP() << "the server's messages are not translated into Chinese here";
    const QString locales = madeLocale(QStringLiteral("zh_CN.UTF-8"));
    if (locales.isEmpty())
        GTEST_SKIP() << "the zh_CN.UTF-8 locale cannot be made here";
    QProcessEnvironment env;
    env.insert(QStringLiteral("LOCPATH"), locales);
    PrivatePgServer server({QStringLiteral("-c lc_messages=zh_CN.UTF-8")}, env);
    ASSERT_TRUE(server.started()) << server.failure().toStdString();
    const QString serverDb = QStringLiteral("postgres");
    {
        // It speaks Chinese where logins fail.
        ConnectParams wrong = server.params(PgLogin::Superuser, serverDb);
        wrong.password = QStringLiteral("wrong");
        Connection c;
        const DbError e = thrownBy([&] { c.open(wrong); });
        EXPECT_FALSE(e.detail().contains(QLatin1String("password authentication failed"))) << e.detail().toStdString();
        EXPECT_TRUE(e.detail().contains(QStringLiteral("认证失败"))) << e.detail().toStdString();
    }
    Connection shop;
    shop.open(server.params(PgLogin::Superuser, serverDb));
    shop.createDatabase(QStringLiteral("shop"));
    shop.useDatabase(QStringLiteral("shop"));
    shop.execSchema(QStringLiteral("CREATE TABLE Item (Code VARCHAR(20) NOT NULL PRIMARY KEY, Qty {DOUBLE})"));
    shop.exec(QStringLiteral("INSERT INTO Item (Code, Qty) VALUES ('001', 1), ('002', 2)"));
    ASSERT_EQ(shop.prepareGuardedReads(), QString());
    const QString role = shop.scalar(QStringLiteral("SELECT 'tavro_reader_' || d.oid || '_' || n.oid FROM pg_database d, pg_namespace n "
                                                    "WHERE d.datname=current_database() AND n.nspname='shop'"))
                             .toString();
    const auto secret = [&] { return shop.scalar(QStringLiteral("SELECT Secret FROM tavro_reader_key")).toString(); };
    const auto count = [&] { return shop.queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(); };
    const auto endSessions = [&] {
        shop.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename=?"), Params{role});
    };
    EXPECT_EQ(count(), 2);
    const QString first = secret();

    shop.exec(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT 0").arg(role));
    endSessions();
    const DbError busy = thrownBy([&] { count(); });
    EXPECT_TRUE(busy.text().startsWith(QStringLiteral("无法以只读角色连接服务器："))) << busy.text().toStdString();
    EXPECT_TRUE(busy.text().contains(QStringLiteral("53300"))) << busy.text().toStdString();
    EXPECT_EQ(secret(), first);
    shop.exec(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT -1").arg(role));

    shop.exec(QStringLiteral("ALTER ROLE %1 PASSWORD 'changed by hand'").arg(role));
    endSessions();
    EXPECT_EQ(count(), 2);
    EXPECT_NE(secret(), first);
}

// A new build raises the version of the server's functions; a login that does not own them may
// not put the new ones in, and is told to connect once with the login that owns the database
// (the functions' owner), after which it connects. On a server of the test's own: the shared test
// server's functions are every other test's.
TEST(FunctionsOnPostgreSQL, ALoginThatMayNotReplaceTheFunctionsIsToldWhomToConnectAs)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/postgresql")))
        GTEST_SKIP() << "no PostgreSQL server here";
    PrivatePgServer server;
    ASSERT_TRUE(server.started()) << server.failure().toStdString();
    const QString shopDb = QStringLiteral("shopdb");
    const auto openAs = [&](PgLogin login) {
        auto c = std::make_unique<Connection>();
        c->open(server.params(login, shopDb));
        return c;
    };
    // The owner made the database and its functions; another login of the shop uses them.
    std::unique_ptr<Connection> owner = openAs(PgLogin::Superuser);
    const QString current = owner->scalar(QStringLiteral("SELECT public.tavro_functions_version()")).toString();
    openAs(PgLogin::Owner);

    // The functions as an earlier build left them.
    const auto olderFunctions = [&] {
        owner->exec(QStringLiteral("CREATE OR REPLACE FUNCTION public.tavro_functions_version() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 1 $$"));
    };
    olderFunctions();
    Connection other;
    const DbError refused = thrownBy([&] { other.open(server.params(PgLogin::Owner, shopDb)); });
    EXPECT_EQ(refused.kind(), DbError::Kind::Refused) << refused.text().toStdString();
    const QString login = server.params(PgLogin::Owner, shopDb).user, ownerLogin = server.params(PgLogin::Superuser, shopDb).user;
    EXPECT_EQ(refused.text(), QStringLiteral("本程序要更新服务器数据库“shopdb”中的程序函数，登录名“%1”无权更新它们。"
                                             "请先用拥有该数据库的登录名“%2”连接一次，之后即可用“%1”连接。")
                                  .arg(login, ownerLogin));
    EXPECT_FALSE(other.isOpen());
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT public.tavro_functions_version()")).toInt(), 1) << "nothing was put in";

    // Once the owner has connected, the other login connects.
    openAs(PgLogin::Superuser);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT public.tavro_functions_version()")).toString(), current);
    EXPECT_TRUE(openAs(PgLogin::Owner)->isOpen());
}

// For a login that is no superuser, in a server database of its own where it made the guard's
// functions itself, the bounds hold as they do for the superuser: a call over its bound, a
// function that writes outside the transaction, a row stored small and sent large; and the
// functions it dropped are made again before a read runs.
TEST_P(ReaderTest, ForALoginThatIsNoSuperuserTheGuardsBoundsHold)
{
    if (!loginsGiven())
        GTEST_SKIP() << "TAVRO_TEST_PG_OWNER_USER and TAVRO_TEST_PG_ROLES_USER name no logins";
    const qint64 limitWas = SqlDriver::guardLimitBytes();
    SqlDriver::setGuardLimitBytes(qint64(1) << 20);
    for (const Login &login : {Login{PgLogin::Roles, true, "roles"}, Login{PgLogin::Owner, false, "owner"}}) {
        SCOPED_TRACE(login.name);
        ShopAndAdmin set = shopWithReader(login, QStringLiteral("bound_"));
        auto &shop = set.shop;
        ASSERT_FALSE(shop->scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = session_user")).toBool());
        shop->execSchema(QStringLiteral("CREATE TABLE Packed (Id INTEGER NOT NULL PRIMARY KEY, Txt TEXT)"));
        shop->exec(QStringLiteral("INSERT INTO Packed (Id, Txt) VALUES (1, repeat('0123456789', 2000000)), (2, repeat('ab', 10000001))"));
        const struct {
            const char *text;
            const char *message;
        } cases[] = {
            {"SELECT strpos(s, 'b' || c) AS v FROM (SELECT repeat('a', 300000) AS s, repeat('a', 150000) AS c) q", "查询中的strpos要处理的数据过多，已停止！"},
            {"SELECT length(regexp_replace(Txt, 'b', 'xyz', 'g')) AS v FROM Packed WHERE Id = 2",
             "查询中的regexp_replace要处理的数据过多，已停止！"},
            {"SELECT length(s || s || s) AS v FROM (SELECT repeat('x', 3000000) AS s) q",
             "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
            {"SELECT length(quote_literal(array_fill(NULL::integer, ARRAY[19000000]))) AS v",
             "查询结果的值超过了4000000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
            {"SELECT length(CAST(to_json(s) AS text)) AS v FROM (SELECT repeat(chr(1), 1000000) AS s) q",
             "查询结果的值超过了2666666个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
            {"SELECT pg_logical_emit_message(false, 'x', repeat('x', 1000000)) AS v", "查询不能调用函数pg_logical_emit_message！"},
            {"SELECT E'a'\n'\\'' AS x, pg_logical_emit_message(false, 'p', 'x') AS y --'", "查询不能调用函数pg_logical_emit_message！"},
            // another workstation's reader session
            {"SELECT (pid).pg_terminate_backend AS v FROM pg_stat_activity WHERE pid <> pg_backend_pid()", "查询不能调用函数pg_terminate_backend！"},
            {"SELECT Txt FROM Packed", "查询结果超过了1MB的上限，已停止！请缩小查询范围，或在ConfigServer.ini的[服务器配置]中调整“查询结果上限MB”。"},
        };
        // a view of the set whose column is a long chain of steps, which this login reads the definition of
        shop->execSchema(QStringLiteral("CREATE VIEW PackedChain AS SELECT Id, CASE WHEN %1 THEN CAST(Id AS TEXT) END AS V FROM Packed")
                             .arg(QStringList(300, QStringLiteral("upper(CAST(Id AS TEXT)) <> ''")).join(QStringLiteral(" AND "))));
        const auto check = [&] {
            for (const auto &c : cases)
                EXPECT_EQ(thrownBy([&] { shop->queryGuarded(QString::fromUtf8(c.text)); }).text(), QString::fromUtf8(c.message)) << c.text;
            const QString overView = thrownBy([&] { shop->queryGuarded(QStringLiteral("SELECT length(repeat(V, 1000000)) AS v FROM PackedChain WHERE Id = 1")); }).text();
            EXPECT_TRUE(overView.startsWith(QStringLiteral("查询结果的值超过了")) && overView.contains(QStringLiteral("查询中的运算越多"))) << overView.toStdString();
        };
        check();
        shop->exec(QStringLiteral("DROP SCHEMA tavro_guard CASCADE"));
        check();
        EXPECT_EQ(shop->queryGuarded(QStringLiteral("SELECT length(Txt) AS n FROM Packed WHERE Id = 1")).value(0, 0).toInt(), 20000000);
    }
    SqlDriver::setGuardLimitBytes(limitWas);
}

} // namespace

TAVRO_INSTANTIATE_ENGINES(ReaderTest);
