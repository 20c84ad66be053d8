/*
 * Replaces rows in the central service database: for each replacement the rows under a key are
 * deleted and the new ones inserted. Each request is first checked against a fixed list of tables
 * and columns, then all of them run in one transaction on a connection opened for that call.
 * Failures leave as exceptions, so a normal return means that everything was committed. The WeChat
 * settings registration is one such replacement, of a single row.
 */
#include "tavro/links/centraldb.h"

#include "tavro/core/config.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/sqltext.h"

#include <QHash>
#include <QSet>

namespace tavro::links {

namespace {

// What the back office writes in the central service database, and nothing else.
const QHash<QString, QSet<QString>> &writable()
{
    // Table and column names cannot be bound as parameters and go into the SQL as text, so this
    // list decides which names may get there. The match is case-sensitive: "wxno" is refused. A
    // new column must be added here before it can be written.
    static const QHash<QString, QSet<QString>> tables = {
        {QStringLiteral("WXSysSet"), {"WXNo", "ClientServer", "ClientDBName", "ClientSAPSW", "QryK", "QryS", "QryVIP"}},
        {QStringLiteral("WXMsgData"), {"WXNo", "MsgID", "MsgType", "MTetx", "MUrl", "Tittle", "URL", "Subscribe"}},
        {QStringLiteral("WXNews"), {"NewsNO", "MsgID", "WXNo", "Tittle", "URL", "Description", "PicUrl"}},
        {QStringLiteral("WXAutoReplay"), {"WXNo", "MsgID", "ReciveCode"}},
        {QStringLiteral("QTVoucherSet"), {"WXNo", "BeginCode", "Amount", "EndDate", "MsgID"}},
        {QStringLiteral("QTWXVipSet"), {"WXNo", "CardType", "SalesType", "BeginDate", "Discount", "MsgID"}},
    };
    return tables;
}

void requireWritable(const CentralRows &r)
{
    const auto it = writable().find(r.table);
    if (it == writable().end())
        throw DbError(QStringLiteral("中心数据库没有可写的表 ") + r.table);
    for (const QStringList *list : {&r.keyColumns, &r.columns})
        for (const QString &c : *list)
            if (!it->contains(c))
                throw DbError(QStringLiteral("中心数据库的表 %1 没有可写的列 %2").arg(r.table, c));
    // Each key column needs its value for the DELETE's marks, and with no key at all the WHERE
    // would have no condition.
    if (r.keyColumns.size() != r.keyValues.size() || r.keyColumns.isEmpty())
        throw DbError(QStringLiteral("中心数据库的替换没有完整的键：") + r.table);
}

} // namespace

void WriteCentralRows(const QList<CentralRows> &replacements, bool secondHost)
{
    // All requests are checked before connecting, so one bad name in the last of them stops the
    // first as well.
    for (const CentralRows &r : replacements)
        requireWritable(r);
    Connection central;
    if (!core::ConnectHostedDirectory(central, secondHost))
        throw DbError(QStringLiteral("无法连接中心服务器！"), DbError::Kind::Connection);
    central.begin();
    try {
        for (const CentralRows &r : replacements) {
            QStringList where;
            for (const QString &k : r.keyColumns)
                where << k + QStringLiteral("=?");
            // Two keys, WXNo and MsgID, give "WHERE WXNo=? AND MsgID=?", with keyValues bound in
            // the same order.
            central.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(r.table, where.join(QStringLiteral(" AND "))), r.keyValues);
            // A replacement without rows is a plain delete.
            if (r.rows.isEmpty())
                continue;
            QStringList marks;
            for (int i = 0; i < r.columns.size(); ++i)
                marks << QStringLiteral("?");
            // Prepared once and run for each row; a row must hold its values in the order of
            // r.columns.
            Connection::Statement insert(central, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                      .arg(r.table, r.columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            for (const QVariantList &row : r.rows)
                insert.exec(row);
        }
        central.commit();
    } catch (...) {
        // Undoes the deletes too, so the old rows stay when an insert fails.
        central.rollback();
        throw;
    }
}

void RegisterCentralWeChatSettings(const CentralWeChatSettings &s, bool secondHost)
{
    CentralRows r;
    r.table = QStringLiteral("WXSysSet");
    r.keyColumns = {QStringLiteral("WXNo")};
    r.keyValues = {s.wxNo};
    r.columns = {QStringLiteral("WXNo"), QStringLiteral("ClientServer"), QStringLiteral("ClientDBName"), QStringLiteral("ClientSAPSW"),
                 QStringLiteral("QryK"), QStringLiteral("QryS"), QStringLiteral("QryVIP")};
    // The values follow the order of r.columns above; change both lists together.
    r.rows = {{s.wxNo, s.clientServer, s.clientDbName, s.clientPassword, s.qryK, s.qryS, s.qryVip}};
    WriteCentralRows({r}, secondHost);
}

} // namespace tavro::links
