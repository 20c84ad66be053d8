#pragma once

#include "tavro/platform/connection.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace tavro::documents {

// What a document action needs of the running program: the connection its transaction runs on,
// the operator and the account-set options that shape postings and numbers. The engine reads no
// global state, so two sessions on two connections work side by side (tests, workstations).
struct Session {
    Connection *conn = nullptr;
    QString userName;            // CurrentUserName: approver, red man, generated documents' CheckMan
    bool minusStorage = false;   // AccMinusStorage: negative stock allowed
    bool underCostSale = false;  // AccUnderCostSale: selling below cost is forbidden
    int getBillType = 1;         // AccGetBillType: 0 daily, 1 sequential, 2 typed by the user
    QString logCaption;          // the module's display name in log lines; empty: the kind's caption

    // Next number from the bill counter of billName on conn; commit writes the counter (inside
    // the caller's transaction when one is open). Empty when the kind has no counter.
    std::function<QString(Connection &conn, const QString &billName, bool commit)> billNumber;
    // One user-log line for moduleNo (the text is complete; quotes as given).
    std::function<void(const QString &moduleNo, const QString &text)> writeLog;

    Connection &db() const;
    QString newNumber(const QString &billName, bool commit) const;
    QDateTime serverTime() const;  // to the second
};

// A session of userName on conn drawing sequential numbers (orderNoLength digits, no organisation
// prefix) from the account set's bill counters; tools and tests that run without a login.
Session counterSession(Connection &conn, const QString &userName, int orderNoLength = 6);

// The session of the logged-in operator on the shared connection (login state, bill counters
// of the account set's numbering mode, user log of the main program).
Session loginSession();

} // namespace tavro::documents
