#include "tavro/database/inuse.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/sqltext.h"

namespace tavro::db {

namespace {

// A column naming a key; where the column name is shared by unrelated keys (TypeNo names the
// client, expense and account trees), the tables in which it names this key.
struct Naming {
    QString column;
    QStringList tables;
};

struct KeyNaming {
    const char *table = nullptr;
    QList<Naming> namings;
};

// Keys named by columns other than their own name, or by a shared column name. Any other key is
// named by columns spelled as the key column.
const QList<KeyNaming> &knownKeys()
{
    const auto own = [](const char *column) { return Naming{QLatin1String(column), {}}; };
    const auto in = [](const char *column, const char *table) { return Naming{QLatin1String(column), {QLatin1String(table)}}; };
    static const QList<KeyNaming> keys{
        {"JBGoods", {own("GoodsNo"), own("CGoodsNo")}},
        {"JBStore", {own("StoreNo"), own("InStoreNo"), own("OutStoreNo")}},
        {"JBAccountDetail", {own("AccSubjectNo"), own("RePayType"), own("InRePayType"), own("OutRePayType")}},
        {"JBSTInOutType", {own("STInOutTypeNo"), own("InOutTypeNo")}},
        {"JBClientType", {in("TypeNo", "JBClient")}},
        {"JBExpenseType", {in("TypeNo", "JBExpense")}},
        {"JBAccountObj", {in("TypeNo", "JBAccountDetail")}},
    };
    return keys;
}

QList<Naming> namingsOf(const QString &table, const QString &keyColumn)
{
    for (const KeyNaming &k : knownKeys()) {
        if (table.compare(QLatin1String(k.table), Qt::CaseInsensitive) == 0)
            return k.namings;
    }
    // A shared column name (TypeNo) names nothing outside the tables listed for it.
    for (const KeyNaming &k : knownKeys()) {
        for (const Naming &n : k.namings) {
            if (!n.tables.isEmpty() && keyColumn.compare(n.column, Qt::CaseInsensitive) == 0)
                return {};
        }
    }
    return {{keyColumn, {}}};
}

} // namespace

QString TableNamingKey(Connection &conn, const QString &table, const QString &keyColumn, const QVariant &key)
{
    if (key.isNull() || key.toString().isEmpty())
        return {};
    const QList<Naming> namings = namingsOf(table, keyColumn);
    if (namings.isEmpty())
        return {};
    const QString master = table.section(QLatin1Char('.'), -1);
    const bool textKey = key.metaType().id() == QMetaType::QString;
    const QStringList tables = conn.tableNames();
    for (const QString &other : tables) {
        if (other.compare(master, Qt::CaseInsensitive) == 0 || !sql::isIdentifier(other))
            continue;
        const QStringList columns = conn.columnNames(other);
        for (const Naming &n : namings) {
            const QString &column = n.column;
            if (!n.tables.isEmpty() && !n.tables.contains(other, Qt::CaseInsensitive))
                continue;
            if (!columns.contains(column, Qt::CaseInsensitive))
                continue;
            // Keys are text; a numeric key (in-out types) is compared as text, whatever type the
            // naming column has.
            const QString test = textKey ? QStringLiteral("%1=?") : QStringLiteral("CAST(%1 AS VARCHAR(50))=?");
            if (!conn.query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(other, test.arg(column)), Params{key.toString()}).isEmpty())
                return other;
        }
    }
    return {};
}

void RefuseKeyInUse(Connection &conn, const QString &table, const QString &keyColumn, const QVariant &key, const QString &message)
{
    if (KeyInUse(conn, table, keyColumn, key))
        throw DbError(message, DbError::Kind::Refused);
}

} // namespace tavro::db
