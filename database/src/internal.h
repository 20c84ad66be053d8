#pragma once

#include "tavro/platform/connection.h"

#include <QString>
#include <QStringList>

// Helpers shared by the sources of the account-database library; not part of its interface.
namespace tavro::db::detail {

// Data files compiled into the library (schema and module SQL), under this resource folder.
inline const QString kResourceRoot = QStringLiteral(":/tavro/database");

QString readResource(const QString &path);
// Names of the files in a resource folder ending with suffix, sorted by name.
QStringList resourceFiles(const QString &folder, const QString &suffix);
// Parses every file of a resource folder ending with suffix, in name order, and joins the results.
template <class T, class Parse> QList<T> parseResources(const QString &folder, const QString &suffix, Parse parse)
{
    QList<T> out;
    for (const QString &name : resourceFiles(folder, suffix))
        out << parse(readResource(folder + QLatin1Char('/') + name), name);
    return out;
}

// Removes a database created by a step that then failed, and moves conn to switchTo (or to no
// account set). Errors are swallowed: the caller is already reporting the original failure.
void dropQuietly(Connection &conn, const QString &dbName, const QString &switchTo = {});

} // namespace tavro::db::detail

namespace tavro::db {
// The dashboard's business overview, Operations (operations.cpp).
void registerOverviewProcedures();
// The monthly sales cross-tables of the till and the back office (salestotals.cpp).
void registerSalesTotalProcedures();
} // namespace tavro::db
