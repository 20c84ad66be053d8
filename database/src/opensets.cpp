#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace tavro::db {

namespace {

const QString kMarker = QStringLiteral("XTUnfinishedSet");

QString hostName()
{
    char buf[256] = {};
    ::gethostname(buf, sizeof buf - 1);
    const QString h = QString::fromLocal8Bit(buf);
    return h.isEmpty() ? QStringLiteral("localhost") : h.left(100);
}

qint64 processId()
{
    return qint64(::getpid());
}

// A program on this machine is alive while its process is; one elsewhere while it beats.
bool alive(const QString &host, qint64 pid, const QDateTime &beat, const QDateTime &now)
{
    if (host == hostName())
        return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
    return beat.isValid() && beat.secsTo(now) <= kOpenSetStaleSeconds;
}

// A program holding a set since started (a creation): alive while its process is on this
// computer; elsewhere, where that cannot be asked, for kUnfinishedStaleSeconds.
bool holderAlive(const QString &host, qint64 pid, const QDateTime &started, const QDateTime &now)
{
    if (host == hostName())
        return alive(host, pid, {}, {});
    return started.secsTo(now) <= kUnfinishedStaleSeconds;
}

// The key of a session lock named by text (a stable hash): a restore's lock is named by its set.
int restoreLockKey(const QString &name)
{
    quint32 h = 2166136261u;
    for (const char c : name.toUtf8()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return int(h & 0x7fffffff);
}

// A restore's program is alive while the session lock its restore took is held: the server, or
// the system for a file, drops it with the program however it ends, so every computer sees a
// dead restore at once. Where the engine cannot tell, the program's process or age decides.
bool restoreHolderAlive(Connection &conn, const QString &name, const QString &host, qint64 pid, const QDateTime &started,
                        const QDateTime &now)
{
    if (const std::optional<bool> held = conn.driver().sessionLockHeld(conn, restoreLockKey(name)))
        return *held;
    return holderAlive(host, pid, started, now);
}

// The sessions holding the restore locks of this process, by set: a session of its own for each,
// so the hold is the process's whichever of its connections took or releases it, and ends with
// the process.
std::map<QString, std::unique_ptr<Connection>> &restoreLocks()
{
    static std::map<QString, std::unique_ptr<Connection>> locks;
    // A hold never released closes with the application, while its database drivers still stand.
    static const bool closedAtEnd = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine([] { restoreLocks().clear(); });
        return true;
    }();
    (void)closedAtEnd;
    return locks;
}

// The lock a program holds while it has the set open, named by the set, its computer and process;
// its record keeps the key, so that every computer can ask whether the program still lives.
QString openSetLock(const QString &name)
{
    return QStringLiteral("open/%1/%2/%3").arg(name, hostName()).arg(processId());
}

bool takeRestoreLock(Connection &conn, const QString &name)
{
    // A session the server lost (a restart, a network drop, an ended session) holds nothing: it
    // is taken again, so that a live program stays named.
    if (const auto it = restoreLocks().find(name); it != restoreLocks().end()) {
        if (it->second->ping())
            return true;
        restoreLocks().erase(it);
    }
    ConnectParams p = conn.params();
    p.database.clear();
    auto session = std::make_unique<Connection>();
    session->open(p);
    if (!session->driver().takeSessionLock(*session, restoreLockKey(name)))
        return false;
    restoreLocks()[name] = std::move(session);
    return true;
}

void releaseRestoreLock(const QString &name)
{
    const auto it = restoreLocks().find(name);
    if (it == restoreLocks().end())
        return;
    try {
        it->second->driver().releaseSessionLock(*it->second, restoreLockKey(name));
    } catch (const std::exception &) {
        // Closing the session below drops it all the same.
    }
    restoreLocks().erase(it);
}

// The sets whose record still names this process after its hold ended on a connection that could
// no longer write it: cleared at the process's next hold or announcement.
QSet<QString> &recordsToClear()
{
    static QSet<QString> names;
    return names;
}

void clearRestoreRecord(Connection &conn, const QString &name)
{
    conn.guarded([&] {
        conn.exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName=NULL, ProcessId=NULL, ProgramName=NULL WHERE DBName=? AND HostName=? AND ProcessId=?"),
                  Params{name, hostName(), processId()});
    });
    recordsToClear().remove(name);
}

void clearLeftRestoreRecords(Connection &conn)
{
    for (const QString &name : QSet<QString>(recordsToClear())) {
        if (restoreLocks().count(name))
            recordsToClear().remove(name);   // held again since
        else
            clearRestoreRecord(conn, name);
    }
}

struct RestoreRow {
    bool found = false;
    bool byOther = false;   // a live program other than this one restores the set now
    int restoreNo = 0;
    QString holder;         // that program, for messages
};

// The set's restore record; a restore whose program has gone holds nothing.
RestoreRow restoreRow(Connection &conn, const QString &name, bool lock)
{
    const Dataset rows = conn.query(QStringLiteral("SELECT RestoreNo, HostName, ProcessId, ProgramName, Started, GetDate() AS Now FROM msdb.SetRestores WHERE DBName=?")
                                        + (lock ? conn.driver().lockRowsClause() : QString()),
                                    Params{name});
    RestoreRow r;
    if (rows.isEmpty())
        return r;
    r.found = true;
    r.restoreNo = rows.value(0, QStringLiteral("RestoreNo")).toInt();
    OpenSetUser holder;
    holder.hostName = rows.value(0, QStringLiteral("HostName")).toString();
    holder.processId = rows.value(0, QStringLiteral("ProcessId")).toLongLong();
    holder.programName = rows.value(0, QStringLiteral("ProgramName")).toString();
    if (holder.hostName.isEmpty() || (holder.hostName == hostName() && holder.processId == processId()))
        return r;
    r.byOther = restoreHolderAlive(conn, name, holder.hostName, holder.processId, rows.value(0, QStringLiteral("Started")).toDateTime(),
                                   rows.value(0, QStringLiteral("Now")).toDateTime());
    if (r.byOther)
        r.holder = describeOpenSetUsers({holder});
    return r;
}

bool restoredByOther(Connection &conn, const QString &name)
{
    return restoreRow(conn, name, false).byOther;
}

} // namespace

bool announceOpenSet(Connection &conn, const QString &dbName)
{
    if (dbName.trimmed().isEmpty())
        return false;
    ensureRegistry(conn);
    const QString name = dbName.trimmed().toLower();
    const QString program = QCoreApplication::applicationName().left(100);
    // The program's lock is held before its record names it: whoever reads the record finds it.
    const QString lock = openSetLock(name);
    clearLeftRestoreRecords(conn);
    const QVariant key = takeRestoreLock(conn, lock) ? QVariant(restoreLockKey(lock)) : QVariant(QMetaType(QMetaType::Int));
    return conn.guarded([&] {
        Transaction t(conn);
        // Checked in the transaction that records it: a restore holds the set before it looks at
        // who has it open, so a program never comes back into a set under a restore.
        if (restoredByOther(conn, name))
            return false;
        conn.exec(QStringLiteral("DELETE FROM msdb.OpenSets WHERE DBName=? AND HostName=? AND ProcessId=?"), Params{name, hostName(), processId()});
        conn.exec(QStringLiteral("INSERT INTO msdb.OpenSets (DBName, HostName, ProcessId, ProgramName, Heartbeat, LockKey) VALUES (?, ?, ?, ?, GetDate(), ?)"),
                  Params{name, hostName(), processId(), program, key});
        t.commit();
        return true;
    });
}

namespace {

// Removes this process's records that condition (on DBName) picks, and lets their locks go.
void withdrawOwn(Connection &conn, const QString &dbCondition, const QString &dbName)
{
    ensureRegistry(conn);
    QString condition = QStringLiteral("HostName=? AND ProcessId=?");
    Params params{hostName(), processId()};
    if (!dbCondition.isEmpty()) {
        condition += QStringLiteral(" AND DBName") + dbCondition;
        params << dbName.trimmed().toLower();
    }
    const Dataset mine = conn.query(QStringLiteral("SELECT DBName FROM msdb.OpenSets WHERE ") + condition, params);
    conn.guarded([&] { conn.exec(QStringLiteral("DELETE FROM msdb.OpenSets WHERE ") + condition, params); });
    for (int r = 0; r < mine.rowCount(); ++r)
        releaseRestoreLock(openSetLock(mine.value(r, 0).toString()));
}

} // namespace

void withdrawOpenSet(Connection &conn, const QString &dbName)
{
    withdrawOwn(conn, dbName.trimmed().isEmpty() ? QString() : QStringLiteral("=?"), dbName);
}

void leaveOtherOpenSets(Connection &conn)
{
    const QString now = conn.currentDatabase();
    withdrawOwn(conn, now.isEmpty() ? QString() : QStringLiteral("<>?"), now);
}

QList<OpenSetUser> otherOpenSetUsers(Connection &conn, const QString &dbName)
{
    ensureRegistry(conn);
    const Dataset rows = conn.query(QStringLiteral("SELECT HostName, ProcessId, ProgramName, Heartbeat, LockKey, GetDate() AS Now FROM msdb.OpenSets WHERE DBName=?"),
                                    Params{dbName.trimmed().toLower()});
    QList<OpenSetUser> out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        OpenSetUser u;
        u.hostName = rows.value(r, QStringLiteral("HostName")).toString();
        u.processId = rows.value(r, QStringLiteral("ProcessId")).toLongLong();
        u.programName = rows.value(r, QStringLiteral("ProgramName")).toString();
        u.heartbeat = rows.value(r, QStringLiteral("Heartbeat")).toDateTime();
        if (u.hostName == hostName() && u.processId == processId())
            continue;
        // A program on another computer lives while the lock its record names is held: the
        // server, or the system for a file, drops it with the program, so a dead one blocks
        // nobody from that moment; without a lock, while it beats.
        std::optional<bool> locked;
        if (u.hostName != hostName() && !rows.value(r, QStringLiteral("LockKey")).isNull())
            locked = conn.driver().sessionLockHeld(conn, rows.value(r, QStringLiteral("LockKey")).toInt());
        if (locked ? *locked : alive(u.hostName, u.processId, u.heartbeat, rows.value(r, QStringLiteral("Now")).toDateTime())) {
            out << u;
            continue;
        }
        // A program that ended without withdrawing blocks nobody.
        conn.guarded([&] {
            conn.exec(QStringLiteral("DELETE FROM msdb.OpenSets WHERE DBName=? AND HostName=? AND ProcessId=?"),
                      Params{dbName.trimmed().toLower(), u.hostName, u.processId});
        });
    }
    return out;
}

QString describeOpenSetUsers(const QList<OpenSetUser> &users)
{
    QStringList lines;
    for (const OpenSetUser &u : users)
        lines << QStringLiteral("%1（计算机 %2，进程 %3）").arg(u.programName.isEmpty() ? QStringLiteral("程序") : u.programName, u.hostName).arg(u.processId);
    return lines.join(QLatin1Char('\n'));
}

void refuseWhileInUse(Connection &conn, const QString &dbName)
{
    const QList<OpenSetUser> users = otherOpenSetUsers(conn, dbName);
    if (!users.isEmpty())
        throw DbError(QStringLiteral("帐套“%1”正被其他程序使用：\n%2\n请先关闭这些程序！").arg(dbName, describeOpenSetUsers(users)), DbError::Kind::Conflict);
}

void forgetOtherOpenSets(Connection &conn, const QString &dbName)
{
    ensureRegistry(conn);
    conn.guarded([&] {
        conn.exec(QStringLiteral("DELETE FROM msdb.OpenSets WHERE DBName=? AND NOT (HostName=? AND ProcessId=?)"),
                  Params{dbName.trimmed().toLower(), hostName(), processId()});
    });
}

// ---- restores over a set

SetRestoreState setRestoreState(Connection &conn, const QString &dbName)
{
    ensureRegistry(conn);
    const RestoreRow r = restoreRow(conn, dbName.trimmed().toLower(), false);
    return {r.byOther, r.restoreNo, r.holder};
}

QString restoringMessage(const QString &setName, const QString &holder)
{
    return QStringLiteral("帐套“%1”正在被%2恢复数据，请稍后再试！").arg(setName, holder);
}

void holdSetForRestore(Connection &conn, const QString &dbName)
{
    ensureRegistry(conn);
    const QString name = dbName.trimmed().toLower();
    const QString program = QCoreApplication::applicationName().left(100);
    conn.guarded([&] {
        Transaction t(conn);
        const RestoreRow r = restoreRow(conn, name, true);
        if (r.byOther)
            throw DbError(restoringMessage(dbName, r.holder), DbError::Kind::Conflict);
        // Taken under the record's lock, before the record names this program: whoever reads the
        // record then finds the lock held. A holder that died left it free.
        if (!takeRestoreLock(conn, name))
            throw DbError(restoringMessage(dbName, QStringLiteral("其他程序")), DbError::Kind::Conflict);
        try {
            clearLeftRestoreRecords(conn);
            if (r.found)
                conn.exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName=?, ProcessId=?, ProgramName=?, Started=GetDate() WHERE DBName=?"),
                          Params{hostName(), processId(), program, name});
            else
                conn.exec(QStringLiteral("INSERT INTO msdb.SetRestores (DBName, RestoreNo, HostName, ProcessId, ProgramName, Started) VALUES (?, 0, ?, ?, ?, GetDate())"),
                          Params{name, hostName(), processId(), program});
            t.commit();
        } catch (...) {
            releaseRestoreLock(name);
            throw;
        }
    });
}

void noteSetReplaced(Connection &conn, const QString &dbName)
{
    conn.guarded([&] {
        conn.exec(QStringLiteral("UPDATE msdb.SetRestores SET RestoreNo=RestoreNo+1 WHERE DBName=?"), Params{dbName.trimmed().toLower()});
    });
}

void releaseSetFromRestore(Connection &conn, const QString &dbName)
{
    const QString name = dbName.trimmed().toLower();
    // The lock is the hold: it goes first, whatever the record's update does. A record left naming
    // this process reads as nobody's hold (its lock is free) until it is cleared.
    releaseRestoreLock(name);
    recordsToClear().insert(name);
    try {
        clearRestoreRecord(conn, name);
    } catch (const std::exception &) {
        // The work session is gone (the server's idle limit, a network drop): cleared at the
        // next hold or announcement.
    }
}

SetRestoreHold::SetRestoreHold(Connection &conn, const QString &dbName) : m_conn(conn), m_dbName(dbName)
{
    holdSetForRestore(conn, dbName);
}

SetRestoreHold::~SetRestoreHold()
{
    if (!m_kept)
        release();
}

void SetRestoreHold::release()
{
    m_kept = true;
    releaseSetFromRestore(m_conn, m_dbName);
}

// ---- the set this program logged in to

namespace {

class OpenSetBeacon : public QObject {
public:
    explicit OpenSetBeacon(Connection &conn) : QObject(QCoreApplication::instance()), m_conn(conn)
    {
        m_timer.setInterval(kOpenSetBeatSeconds * 1000);
        connect(&m_timer, &QTimer::timeout, this, &OpenSetBeacon::beat);
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { withdraw(); });
        m_timer.start();
    }
    void beat()
    {
        try {
            const QString now = m_conn.isOpen() ? m_conn.currentDatabase() : QString();
            // A program works in one set: whatever else it recorded (a set the login wizard
            // entered and left) it holds no longer.
            if (m_conn.isOpen())
                leaveOtherOpenSets(m_conn);
            // A set under another program's restore is not recorded: the program meets the
            // restore at its next command.
            if (!now.isEmpty())
                announceOpenSet(m_conn, now);
        } catch (const std::exception &) {
            // A lost connection is the recovery's business; the record is renewed after it.
        }
    }
    void withdraw()
    {
        try {
            if (m_conn.isOpen())
                withdrawOpenSet(m_conn);
        } catch (const std::exception &) {
        }
    }

private:
    Connection &m_conn;
    QTimer m_timer;
};

OpenSetBeacon *g_beacon = nullptr;

// The set the last login opened, and how many restores it had been through then.
struct LoggedInSet {
    QString database;
    int restoreNo = 0;
} g_loggedIn;

} // namespace

void trackOpenSet(Connection &conn)
{
    g_loggedIn = {};
    if (conn.isOpen() && !conn.currentDatabase().isEmpty())
        g_loggedIn = {conn.currentDatabase(), setRestoreState(conn, conn.currentDatabase()).restoreNo};
    if (!g_beacon)
        g_beacon = new OpenSetBeacon(conn);
    g_beacon->beat();
}

SetReplacementState setReplacedSinceLogin(Connection &conn, const QString &database)
{
    // Asked before every write: the set logged in to has its registry since the login, and its
    // hold and count are one row, read in one statement (the holder's lock only while one is named).
    const bool loggedIn = !g_loggedIn.database.isEmpty() && g_loggedIn.database.compare(database, Qt::CaseInsensitive) == 0;
    if (!loggedIn)
        ensureRegistry(conn);
    const RestoreRow r = restoreRow(conn, database.trimmed().toLower(), false);
    if (r.byOther)
        return {SetReplacement::Restoring, r.holder};
    if (loggedIn && r.restoreNo != g_loggedIn.restoreNo)
        return {SetReplacement::Restored, {}};
    return {};
}

// ---- unfinished sets

void markUnfinished(Connection &conn)
{
    conn.execSchema(QStringLiteral("CREATE TABLE %1 (HostName VARCHAR(100), ProcessId BIGINT, Started {DATETIME})").arg(kMarker));
    conn.exec(QStringLiteral("INSERT INTO %1 (HostName, ProcessId, Started) VALUES (?, ?, GetDate())").arg(kMarker), Params{hostName(), processId()});
}

void clearUnfinished(Connection &conn)
{
    if (conn.tableExists(kMarker))
        conn.exec(QStringLiteral("DROP TABLE %1").arg(kMarker));
}

bool isUnfinishedMarker(const QString &table)
{
    return table.compare(kMarker, Qt::CaseInsensitive) == 0;
}

bool isUnfinishedLeftover(Connection &conn, const QString &dbName)
{
    if (!sql::isIdentifier(dbName) || !conn.databaseExists(dbName))
        return false;
    ensureRegistry(conn);
    if (!conn.query(QStringLiteral("SELECT AccountNo FROM msdb.AccountInfo WHERE LOWER(DBName)=?"), Params{dbName.toLower()}).isEmpty())
        return false;
    ConnectParams p = conn.params();
    p.database = dbName;
    Connection probe;
    probe.open(p);
    if (!probe.tableExists(kMarker))
        return false;
    // A creation still under way is nobody's leftover: only one whose program has gone is.
    const Dataset who = probe.query(QStringLiteral("SELECT HostName, ProcessId, Started, GetDate() AS Now FROM %1").arg(kMarker));
    if (who.isEmpty())
        return true;
    return !holderAlive(who.value(0, QStringLiteral("HostName")).toString(), who.value(0, QStringLiteral("ProcessId")).toLongLong(),
                        who.value(0, QStringLiteral("Started")).toDateTime(), who.value(0, QStringLiteral("Now")).toDateTime());
}

void finishCreation(Connection &conn, const QString &dbName)
{
    ConnectParams p = conn.params();
    p.database = dbName;
    Connection set;
    set.open(p);
    clearUnfinished(set);
}

} // namespace tavro::db
