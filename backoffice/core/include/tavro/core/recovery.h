#pragma once

#include "tavro/platform/dberror.h"

#include <QApplication>
#include <exception>
#include <functional>

namespace tavro {
class Connection;
}

namespace tavro::core {

// ---- errors that no form handled
//
// Every error that leaves an event handler ends in ApplicationEvents1Exception: the program's
// application object (TApplication) catches it around the dispatch of each event, and the main
// menu hands it the errors of its commands. Nothing is dropped silently:
// - an error that is not a database error is shown;
// - a database error on a connection that still answers is shown;
// - a database error on a connection that no longer answers reopens the connection once (15
//   seconds to connect, the database it was on selected again) and then shows the error, so the
//   user knows to repeat the operation; when another program's restore has replaced that set or
//   is replacing it, the connection stays on the registry, the user is told so and logs in again
//   (LogInAgainAfterRestore); when reopening fails it shows "无法连接到服务器！ 系统将
//   退出。" and ends the program without the exit question;
// - while a transaction is open (an operation waiting in a dialog) the connection is left alone
//   and the error only shown.
// While one error is being handled (its message boxes run their own event loops), a further
// error is only shown.
void ApplicationEvents1Exception(const std::exception &error);
// Shown after a lost connection was opened again: the operation failed and is to be repeated.
inline const QString ReconnectedMessage = QStringLiteral("与服务器的连接已中断，现已重新连接，请重新操作！");
// Shown instead when another program's restore cut the connection off (%1: the account set's
// name; %2 while it runs: the program restoring it, its computer and process): the program stays
// out of the set and its operator logs in again.
inline const QString SetRestoredMessage =
    QStringLiteral("帐套“%1”已被其他用户恢复数据，与它的连接已断开。\r未保存的内容没有写入恢复后的帐套，请重新登陆！");
inline const QString SetRestoringMessage =
    QStringLiteral("帐套“%1”正在被%2恢复数据，与它的连接已断开。\r未保存的内容没有写入该帐套，请在恢复完成后重新登陆！");
// True when error is a database error and the connection the program works on no longer answers
// (a connection to a server, or to the embedded engine's folder, with no operation's transaction
// open). A form that falls back to a default on a failed read lets such an error go
// on to the one guard instead.
bool IsConnectionLoss(const std::exception &error);
// A form that answers a failed step with a message of its own hands the error here first. A lost
// connection goes on to ApplicationEvents1Exception, which reconnects once or ends the program,
// and the answer is true: the form has nothing more to show (nor has it once the program is
// ending). Otherwise (an ordinary refusal, or an operation still holding a transaction) false.
bool PassConnectionLoss(const std::exception &error);
// The same for a thrown value that is not a std::exception.
void ApplicationEvents1UnknownException();

// The connection the handler watches: the shared connection unless set (tests). nullptr restores it.
void setRecoveryConnection(Connection *conn);

// Ends the program after a lost connection could not be reopened: stops every event loop
// (QCoreApplication::exit) by default; tests replace it. Returns the previous one.
using ApplicationQuitter = std::function<void()>;
ApplicationQuitter setApplicationQuitter(ApplicationQuitter quitter);
// Ends the program that way, without the exit question (also after a restore replaced the set,
// with exitCode 0).
void RequestApplicationQuit(int exitCode = 1);
// True once the handler decided to end the program; further errors are then ignored.
bool ApplicationQuitRequested();
// Forgets a quit request (tests).
void resetApplicationQuitRequest();

// Runs deliver (the dispatch of one event) and hands any error it throws to the handler above;
// the event then counts as not handled.
bool DispatchGuarded(const std::function<bool()> &deliver);

// The application object of the back office: every event is dispatched through DispatchGuarded,
// so errors never unwind into the event loop.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace tavro::core
