#include "tavro/core/recovery.h"

#include "tavro/core/dbadmin.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/mainform.h"
#include "tavro/platform/connection.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCoreApplication>
#include <utility>

namespace tavro::core {

namespace {

constexpr int kReconnectTimeoutSec = 15;

Connection *g_connection = nullptr;
bool g_handling = false;
bool g_quitRequested = false;

ApplicationQuitter &quitter()
{
    static ApplicationQuitter q;
    return q;
}

Connection &watched()
{
    return g_connection ? *g_connection : DMFM().PADOConnetion1;
}

// Closes conn and opens it again on the registry, allowing 15 seconds to connect (the connection
// keeps that time-out from now on). Throws when it does not open.
void reopen(Connection &conn)
{
    ConnectParams params = conn.params();
    params.database.clear();
    params.connectTimeoutSec = kReconnectTimeoutSec;
    conn.close();
    conn.open(params);
}

// Back into the set the connection was on, unless a restore by another program replaced it or
// is replacing it: the program then stays out of it and its operator logs in again. Throws when
// the set does not open.
db::SetReplacementState rejoin(Connection &conn, const QString &set)
{
    if (set.isEmpty())
        return {};
    const db::SetReplacementState state = db::setReplacedSinceLogin(conn, set);
    if (state.replaced == SetReplacement::None)
        conn.useDatabase(set);
    return state;
}

} // namespace

void ApplicationEvents1Exception(const std::exception &error)
{
    if (g_quitRequested)
        return;
    const QString text = ErrorMessageOf(error);
    if (g_handling) {
        ShowErrorBox(text);
        return;
    }
    g_handling = true;
    struct Reset {
        ~Reset() { g_handling = false; }
    } reset;

    Connection &conn = watched();
    // A database error on a connection that no longer answers (closed under the program, or the
    // server gone) is a lost connection; one that never opened has nothing to come back to. An
    // open transaction belongs to an operation still under way (this error came from an event
    // handled while it waits in a dialog): the connection is left to that operation, which
    // rolls back when it meets the loss itself.
    const bool lost = dynamic_cast<const DbError *>(&error) && !conn.params().server.isEmpty() && !conn.inTransaction()
        && !conn.ping();
    if (lost) {
        const QString set = conn.isOpen() ? conn.currentDatabase() : conn.params().database;
        db::SetReplacementState replaced;
        try {
            reopen(conn);
            replaced = rejoin(conn, set);
        } catch (...) {
            ShowMessageBox(QStringLiteral("无法连接到服务器！ 系统将退出。"), QStringLiteral("提示"), QMessageBox::Critical);
            RequestApplicationQuit();
            return;
        }
        if (replaced.replaced != SetReplacement::None) {
            ShowErrorBox(replaced.replaced == SetReplacement::Restoring ? SetRestoringMessage.arg(Login().CurrentAccountName, replaced.holder)
                                                                        : SetRestoredMessage.arg(Login().CurrentAccountName));
            LogInAgainAfterRestore();
            return;
        }
        // The engine's own text of a lost session says little ("存取数据库错误！"); the user is
        // told what happened and what to do.
        ShowErrorBox(ReconnectedMessage);
        return;
    }
    // The operation failed either way; the user repeats it.
    ShowErrorBox(text);
}

bool IsConnectionLoss(const std::exception &error)
{
    if (!dynamic_cast<const DbError *>(&error))
        return false;
    Connection &conn = watched();
    if (conn.params().server.isEmpty() || conn.inTransaction())
        return false;
    // Asked of the connection itself: the embedded engine reports failed statements as connection
    // errors.
    return !conn.ping();
}

bool PassConnectionLoss(const std::exception &error)
{
    if (g_quitRequested)
        return dynamic_cast<const DbError *>(&error) != nullptr;
    if (g_handling || !IsConnectionLoss(error))
        return false;
    ApplicationEvents1Exception(error);
    return true;
}

void ApplicationEvents1UnknownException()
{
    ApplicationEvents1Exception(std::runtime_error(""));
}

void setRecoveryConnection(Connection *conn)
{
    g_connection = conn;
}

ApplicationQuitter setApplicationQuitter(ApplicationQuitter q)
{
    return std::exchange(quitter(), std::move(q));
}

void RequestApplicationQuit(int exitCode)
{
    g_quitRequested = true;
    if (quitter())
        quitter()();
    else
        QCoreApplication::exit(exitCode);
}

bool ApplicationQuitRequested()
{
    return g_quitRequested;
}

void resetApplicationQuitRequest()
{
    g_quitRequested = false;
}

bool DispatchGuarded(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const std::exception &error) {
        ApplicationEvents1Exception(error);
    } catch (...) {
        ApplicationEvents1UnknownException();
    }
    return false;
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    return DispatchGuarded([&] { return QApplication::notify(receiver, event); });
}

} // namespace tavro::core

#include "tavro/core/moc_recovery.cpp"
