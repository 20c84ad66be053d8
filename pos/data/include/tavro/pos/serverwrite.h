#pragma once

// The one writer of the till into the server's set. Every write (a sale and its return, an
// upload's batch, a closed shift, a card's top-up, points, password or issue, a voucher given for
// points, the till's and its shop's registration, a cashier's password) runs in a ServerWrite.

#include "tavro/platform/connection.h"
#include "tavro/platform/dberror.h"

#include <QString>
#include <optional>

namespace tavro::pos {

// One transaction on the server and, withFile, one on the till's file, committed after the
// server's. commit() reads the set's restore hold and count in one statement just before the
// server's commit: a set another program restores now, or replaced since the login, takes nothing,
// everything is rolled back and a DbError of kind Connection carrying the cashier's message
// (ServerSetRefusal) goes on to the till's recovery, which takes the till offline. The till's file
// lets go of what it sent only after the server's commit, so nothing is lost either way. Nested in
// another ServerWrite it is a savepoint, and the outermost one checks.
class ServerWrite {
public:
    explicit ServerWrite(bool withFile = false);
    // On a server connection of its own (the till's registration at its start).
    explicit ServerWrite(Connection &server, bool withFile = false);
    ServerWrite(const ServerWrite &) = delete;
    ServerWrite &operator=(const ServerWrite &) = delete;
    Connection &server() { return m_server; }
    bool hasFile() const { return m_file.has_value(); }
    void commit();

private:
    Connection &m_server;
    Transaction m_serverTx;
    std::optional<Transaction> m_file;
};

// A write the server's loss or a restore refused, nothing of it done (DbError of kind Connection):
// nothingDone is the door's own words for that ("储值卡冲值没有完成..."), which the till's recovery
// tells before why; text() carries both. A sale has none: it is kept on the till.
class WriteRefused : public DbError {
public:
    WriteRefused(const QString &nothingDone, const QString &reason);
    const QString &nothingDone() const { return m_nothingDone; }

private:
    QString m_nothingDone;
};
// The doors' words for a write that kept nothing.
inline const QString kTopUpNotDone = QStringLiteral("储值卡冲值没有完成，卡内余额不变，请不要收取冲值金额！");
inline const QString kPointsNotDone = QStringLiteral("冲减积分没有完成，卡内积分不变！");
inline const QString kVoucherNotDone = QStringLiteral("积分兑换没有完成，卡内积分不变，礼券没有兑出！");
inline const QString kCardPasswordNotDone = QStringLiteral("修改卡密码没有完成，卡密码不变！");
inline const QString kCardNotIssued = QStringLiteral("新增会员卡没有完成，会员卡没有发出！");
inline const QString kCashierPasswordNotDone = QStringLiteral("修改密码没有完成，收银员密码不变！");
inline const QString kShopNotChosen = QStringLiteral("选择零售店没有完成，收银机没有登记，收银程序不能启动！");
inline const QString kTillNotRegistered = QStringLiteral("收银机登记没有完成，收银程序不能启动！");

// The door's words of error when it is a WriteRefused, else empty.
QString NothingDoneOf(const std::exception &error);

// A write that failed on the server with text: where the server no longer answers, or a restore
// has the set, that is no fault of the write and goes on to the till's recovery (a WriteRefused
// with nothingDone, a plain DbError of kind Connection without); otherwise it returns and the
// caller tells its own message.
void PassServerLoss(const QString &text, const QString &nothingDone = {});

} // namespace tavro::pos
