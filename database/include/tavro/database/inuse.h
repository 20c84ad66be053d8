#pragma once

#include "tavro/platform/connection.h"

#include <QString>
#include <QVariant>

namespace tavro::db {

// ---- keys in use
//
// One check per key of a master table (goods, colour, size, supplier, client, store, employee,
// brand, settlement account, expense item, type-tree nodes, ...): it looks at every table of the
// account set that names the key (documents, stock, groups, goods, other master rows), found by
// its column names in the catalogue, so that a table added later is counted without registering
// it. The master table itself is not counted; rows a delete removes with the record (its own
// dependent rows) must be removed before asking.
//
// Returns the first table naming the key, empty when none does.
QString TableNamingKey(Connection &conn, const QString &table, const QString &keyColumn, const QVariant &key);
inline bool KeyInUse(Connection &conn, const QString &table, const QString &keyColumn, const QVariant &key)
{
    return !TableNamingKey(conn, table, keyColumn, key).isEmpty();
}
// Raises a refusal (DbError Refused) carrying message when the key is in use.
void RefuseKeyInUse(Connection &conn, const QString &table, const QString &keyColumn, const QVariant &key, const QString &message);

} // namespace tavro::db
