#pragma once

// The central service database, from which the WeChat service answers each shop's customers:
// the rows the back office writes there, each replaced per public account (and message).

#include "tavro/platform/connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tavro::links {

// One replacement: the rows of table whose key columns hold keyValues are deleted, then rows
// (values in the order of columns) inserted, in one transaction of the central database.
struct CentralRows {
    QString table;
    QStringList keyColumns;
    QVariantList keyValues;
    QStringList columns;
    QList<QVariantList> rows;
};

// Opens a connection of its own on the central service database (the second host when asked),
// runs the replacements and closes it. The tables and columns must be those the back office
// writes; an unreachable database or a failing statement raises, and nothing is left half-written.
void WriteCentralRows(const QList<CentralRows> &replacements, bool secondHost);

// The WeChat settings of an account set as the central service reads them.
struct CentralWeChatSettings {
    QString wxNo;
    QString clientServer;
    QString clientDbName;
    QString clientPassword;
    int qryK = 0, qryS = 0, qryVip = 0;
};
void RegisterCentralWeChatSettings(const CentralWeChatSettings &s, bool secondHost);

} // namespace tavro::links
