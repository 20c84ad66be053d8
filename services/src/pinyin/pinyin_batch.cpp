#include "tavro/services/pinyin.h"

#include "tavro/platform/connection.h"
#include "tavro/platform/sqltext.h"

#include <algorithm>
#include <memory>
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

// The rows of one table whose stored code differs from the one their name gives.
void collectChanges(Connection &conn, qsizetype index, const PinyinCodeTable &t, int flags, PinyinBatchResult &result,
                    std::vector<CodeChange> &changes)
{
    QSqlQuery rows = conn.run(QStringLiteral("SELECT ") + t.keyField + QStringLiteral(", ") + t.nameField
                                  + QStringLiteral(", PinyinCode FROM ") + t.table,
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

// About 200 progress steps whatever the size, at least one per 1,000 rows.
qsizetype progressStep(qsizetype total)
{
    return std::clamp<qsizetype>(total / 200, 1, 1000);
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
    // Declared before the transaction so that it is freed after the rollback: PostgreSQL refuses
    // to free a statement inside a failed transaction.
    std::unique_ptr<Connection::Statement> update;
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
    if (total > 0) {
        conn.exec(QStringLiteral("DROP TABLE IF EXISTS TmpPinyinCode"));
        conn.exec(QStringLiteral("CREATE TEMP TABLE TmpPinyinCode (TableNo INTEGER, KeyValue VARCHAR(200), Code VARCHAR(255))"));
        // Three values a row, within every engine's parameter limit, and no more than a progress step.
        const qsizetype kChunk = std::min<qsizetype>(300, step);
        QString chunkSql;
        qsizetype reported = 0;
        for (qsizetype from = 0; from < total; from += kChunk) {
            const qsizetype n = std::min(kChunk, total - from);
            const QString sql = QStringLiteral("INSERT INTO TmpPinyinCode (TableNo, KeyValue, Code) VALUES ")
                                + QStringList(n, QStringLiteral("(?,?,?)")).join(QLatin1Char(','));
            if (sql != chunkSql) {
                update = std::make_unique<Connection::Statement>(conn, sql);
                chunkSql = sql;
            }
            Params values;
            values.reserve(n * 3);
            for (qsizetype i = from; i < from + n; ++i) {
                const CodeChange &c = changes[size_t(i)];
                values << int(c.table) << c.key.toString() << c.code;
            }
            update->exec(values);
            const qsizetype done = from + n;
            if (done - reported >= step || done == total) {
                reported = done;
                if (!goOn(done))
                    return result;  // the transaction rolls back, the scratch table with it
            }
        }
        update.reset();
        conn.exec(QStringLiteral("CREATE INDEX IX_TmpPinyinCode ON TmpPinyinCode (TableNo, KeyValue)"));
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const PinyinCodeTable &t = tables.at(i);
            if (result.skipped.contains(t.table))
                continue;
            conn.exec(QStringLiteral("UPDATE %1 SET PinyinCode=x.Code FROM TmpPinyinCode x WHERE x.TableNo=? AND x.KeyValue=%1.%2")
                          .arg(t.table, t.keyField),
                      Params{int(i)});
        }
        conn.exec(QStringLiteral("DROP TABLE TmpPinyinCode"));
    }
    tx.commit();
    result.updated = total;
    return result;
}

} // namespace tavro::services
