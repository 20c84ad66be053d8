#include "tavro/services/pinyin.h"

#include "tavro/platform/connection.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <algorithm>
#include <vector>

namespace tavro::services {

// ---- the batch

const QList<PinyinCodeTable> &PinyinCodeTables()
{
    static const QList<PinyinCodeTable> tables = {
        {QStringLiteral("JBSupplier"), QStringLiteral("SupplierName"), QStringLiteral("SupplierNo")},
        {QStringLiteral("JBClient"), QStringLiteral("ClientName"), QStringLiteral("ClientNo")},
        {QStringLiteral("JBGoods"), QStringLiteral("GoodsName"), QStringLiteral("GoodsNo")},
    };
    return tables;
}

namespace {

struct CodeChange {
    qsizetype table;  // index into the batch's tables
    QVariant key;
    QString code;
};

// The code a row gets; never null, so that a switched-off setting stores '' rather than NULL.
QString codeOf(const QString &name, int flags)
{
    QString code = flags == 0 ? QString() : PinyinCode(name, flags);
    return code.isNull() ? QStringLiteral("") : code;
}

// The rows of one table whose stored code differs from the one their name gives, in the order of
// their keys as the engine orders them.
void collectChanges(Connection &conn, qsizetype index, const PinyinCodeTable &t, int flags, PinyinBatchResult &result,
                    std::vector<CodeChange> &changes)
{
    QSqlQuery rows = conn.run(QStringLiteral("SELECT ") + t.keyField + QStringLiteral(", ") + t.nameField
                                  + QStringLiteral(", PinyinCode FROM ") + t.table + QStringLiteral(" ORDER BY ") + t.keyField,
                              Params{});
    while (nextRow(rows)) {
        ++result.rows;
        QString code = codeOf(rows.value(1).toString(), flags);
        const QVariant stored = rows.value(2);
        if (!stored.isNull() && stored.toString() == code)
            continue;
        changes.push_back({index, rows.value(0), std::move(code)});
    }
}

// About 20 progress steps whatever the size, at most 10,000 rows each: every step is one
// statement, whose cost on the server hardly grows with its rows.
qsizetype progressStep(qsizetype total)
{
    return std::clamp<qsizetype>(total / 20, 1, 10000);
}

} // namespace

PinyinBatchResult RegeneratePinyinCodes(Connection &conn, const QList<PinyinCodeTable> &tables, int flags,
                                        const PinyinBatchProgress &progress)
{
    for (const PinyinCodeTable &t : tables) {
        sql::requireIdentifier(t.table);
        sql::requireIdentifier(t.nameField);
        sql::requireIdentifier(t.keyField);
    }
    PinyinBatchResult result;
    Transaction tx(conn);
    // Every row is read before the first write: an open read would see the table change under it.
    std::vector<CodeChange> changes;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (conn.tableExists(tables.at(i).table))
            collectChanges(conn, i, tables.at(i), flags, result, changes);
        else
            result.skipped << tables.at(i).table;
    }

    const qsizetype total = qsizetype(changes.size());
    const qsizetype step = progressStep(total);
    auto goOn = [&](qsizetype done) {
        if (!progress || progress(done, total))
            return true;
        result.cancelled = true;
        return false;
    };
    if (!goOn(0))
        return result;
    // One statement per step and table: the step's codes as one bound relation joined by key. The
    // step's keys follow one another in key order, so the range of its first and last key lets
    // the server read just those rows instead of the whole table for every step.
    for (qsizetype from = 0; from < total;) {
        const qsizetype table = changes[size_t(from)].table;
        QStringList keys, codes;
        qsizetype to = from;
        while (to < total && to - from < step && changes[size_t(to)].table == table) {
            keys << changes[size_t(to)].key.toString();
            codes << changes[size_t(to)].code;
            ++to;
        }
        const PinyinCodeTable &t = tables.at(table);
        const SqlDriver::TextRows rows = conn.driver().textRows({keys, codes});
        conn.exec(QStringLiteral("UPDATE %1 SET PinyinCode=v.c2 FROM %3 WHERE %1.%2=v.c1 AND %1.%2 BETWEEN ? AND ?").arg(t.table, t.keyField, rows.sql),
                  rows.params + Params{keys.first(), keys.last()});
        from = to;
        if (!goOn(from))
            return result;  // the transaction rolls back
    }
    tx.commit();
    result.updated = total;
    return result;
}

} // namespace tavro::services
