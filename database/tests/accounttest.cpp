/*
 * Fixtures and helpers for database tests. The fixtures prepare the engine connection and, at the
 * end, drop the extra databases a test has registered through track. populate writes rows that are
 * hard to carry over unchanged, and tableRows turns a table into sorted text, so that two
 * databases can be compared as string lists.
 */
#include "accounttest.h"

#include "tavro/platform/dataset.h"

namespace tavro::test {

void AccountTest::SetUp()
{
    // Before the connection opens: it registers the SQL functions that exist then.
    db::init();
    EngineTest::SetUp();
}

void MigratedTest::SetUp()
{
    db::init();
    // Cases start from a copy of one migrated set; the schema tests migrate their own.
    SetUpPrepared(QStringLiteral("migrated"), [](Connection &c) { db::migrate(c); });
}

void AccountTest::TearDown()
{
    // The connection can be missing when the set-up did not get that far; the base class still has
    // to clean up.
    if (conn) {
        for (const QString &name : extraDatabases) {
            // Each name has its own try, so one database that cannot be dropped does not keep the
            // others from being removed.
            try {
                // Leaves the current database first, as it may be the very one about to be
                // dropped.
                conn->useDatabase(QString());
                if (conn->databaseExists(name))
                    conn->dropDatabase(name);
            } catch (const DbError &) {
            }
        }
    }
    EngineTest::TearDown();
}

// createAccount registers the name before creating the database, so one left behind by a failed
// creation is dropped too.
QString AccountTest::track(const QString &name)
{
    extraDatabases << name;
    return name;
}

void AccountTest::rows(const char *sql, const QList<QVariantList> &values)
{
    for (const QVariantList &v : values)
        conn->exec(QString::fromUtf8(sql), v);
}

// A text that does not match the pattern exactly gives an invalid QDateTime, not an error.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString AccountTest::createAccount()
{
    const QString name = track(uniqueDatabaseName(QStringLiteral("acc")));
    db::createAccountDatabase(*conn, name);
    return name;
}

// The values cover both kinds of quotes, a line break, SQL inside a text, Chinese characters, a
// code with leading zeros, and nulls beside filled columns.
void populate(Connection &c)
{
    c.call(QStringLiteral("P_InsertUserLog"), Params{QStringLiteral("O'Brien的\"商品\"资料"), QStringLiteral("frmGoods"),
                                                      QStringLiteral("张三"), QStringLiteral("PC-01")});
    c.call(QStringLiteral("P_InsertUserLog"), Params{QStringLiteral("第二行\n换行"), QStringLiteral("frmUser"), QString(), QStringLiteral("PC-02")});
    c.exec(QStringLiteral("INSERT INTO XTUserLog (UserNo, ActionDate, Computer, ActionContent) VALUES (?, ?, NULL, ?)"),
           Params{QStringLiteral("李四"), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)), QStringLiteral("退出'; DROP TABLE JBUser; --")});
    // The explicit length of 6 is needed because the data starts with a zero byte, where a plain C
    // string would end. With the filler the blob has 3006 bytes.
    const QByteArray blob = QByteArray("\x00\x01'\"\xff\xfe", 6) + QByteArray(3000, 'x');
    c.exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES (?, ?, ?, ?)"),
           Params{QStringLiteral("frmGoods"), QStringLiteral("商品'清单"), blob, 1});
    c.exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES (?, ?, NULL, NULL)"),
           Params{QStringLiteral("frmGoods"), QStringLiteral("空模板")});
    c.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag, StopFlag, Memo) VALUES (?, ?, ?, ?, 0, 1, ?)"),
           Params{QStringLiteral("0001000001"), QStringLiteral("007"), QStringLiteral("王'五"), QStringLiteral("p'w"), QVariant()});
}

// Sorting makes the result independent of the order in which an engine returns rows, and
// lower-casing the field names evens out their spelling. A null shows as "<null>" and so differs
// from an empty text; binary data is written as hex. A cell reads like "usercode=007".
QStringList tableRows(Connection &c, const QString &table)
{
    Dataset ds = c.query(QStringLiteral("SELECT * FROM ") + table);
    QStringList rows;
    for (int r = 0; r < ds.rowCount(); ++r) {
        ds.moveTo(r);
        QStringList cells;
        for (const QString &field : ds.fieldNames()) {
            const QVariant v = ds.value(field);
            const QString text = v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex()) : ds.text(field);
            cells << field.toLower() + QLatin1Char('=') + (ds.isNull(field) ? QStringLiteral("<null>") : text);
        }
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

} // namespace tavro::test
