/*
 * Opens the till's local SQLite file and brings its schema up to date, keeps the download marks
 * and empties the till's data. The schema scripts are read from the program's resources;
 * localMigrations puts them in order, fills in the account set's scripts they refer to and hands
 * them to openLocalFile. The marks in DownLog are read and moved by the downloader, and
 * ClearLocalData sets them back when it deletes the rows they stand for.
 */
#include "tavro/pos/localdb.h"

#include "tavro/pos/posdata.h"
#include "tavro/pos/tillconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace tavro::pos {

namespace {

const QString kSchemaFolder = QStringLiteral(":/tavro/pos/schema");

// Puts the account set's migration in place of each line naming one.
QString withAccountSetMigrations(QString text, const QString &fileName)
{
    // Trailing blanks are matched as space and tab, not as white space in general, which could run
    // over the line end into the next line.
    static const QRegularExpression line(QStringLiteral("^--\\s*@account-set migration (\\d{4})[ \\t]*$"), QRegularExpression::MultilineOption);
    QRegularExpressionMatch m = line.match(text);
    if (!m.hasMatch())
        return text;
    // Loaded once, when the first script with such a line is met.
    static const QList<db::Migration> server = db::shippedMigrations(QStringLiteral("sqlite"));
    while (m.hasMatch()) {
        const int version = m.captured(1).toInt();
        const auto it = std::find_if(server.begin(), server.end(), [version](const db::Migration &g) { return g.version == version; });
        if (it == server.end())
            throw DbError(QStringLiteral("本地数据库升级脚本%1引用的帐套升级脚本%2不存在！").arg(fileName, m.captured(1)));
        text.replace(m.capturedStart(), m.capturedLength(), it->text);
        // The search goes on behind the inserted text, so a marker line inside that text is left
        // as it stands.
        m = line.match(text, m.capturedStart() + it->text.size());
    }
    return text;
}

} // namespace

// Reads the scripts in name order, which for numbers of a fixed width is number order: 0009 comes
// before 0010. Files with other names are passed over.
QList<db::Migration> localMigrations()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})_\\w+\\.sql$"));
    QList<db::Migration> out;
    const QStringList names = QDir(kSchemaFolder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const auto m = re.match(name);
        if (!m.hasMatch())
            continue;
        QFile f(kSchemaFolder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("无法读取本地数据库结构文件%1！").arg(name));
        out.append(db::Migration{m.captured(1).toInt(), name, withAccountSetMigrations(QString::fromUtf8(f.readAll()), name)});
    }
    // Versions must run 1, 2, 3 without a gap or a double. With 0001, 0002 and 0004 present, index
    // 2 holds version 4 instead of 3 and number 3 is reported as missing.
    for (int i = 0; i < out.size(); ++i) {
        if (out.at(i).version != i + 1)
            throw DbError(QStringLiteral("缺少第%1号本地数据库升级脚本！").arg(i + 1));
    }
    return out;
}

int latestLocalVersion()
{
    const QList<db::Migration> all = localMigrations();
    return all.isEmpty() ? 0 : all.last().version;
}

void openLocalFile(Connection &conn, const QString &path)
{
    // SQLite creates a missing file but not its folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ConnectParams p;
    p.server = QStringLiteral(".");
    p.file = path;
    conn.open(p);
    // WAL keeps the file whole through a killed process or a power cut; NORMAL sync is safe in
    // WAL (a crash loses at most the last commits, never consistency).
    conn.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Unlike the journal mode, which stays with the file, this setting lasts as long as the
    // connection and is needed at each open.
    conn.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    db::applyMigrations(conn, localMigrations(), -1);
}

// A table without a row or a number counts as 0, so its next incremental download asks for
// everything.
int GetDownLogNo(Connection &local, const QString &table)
{
    const QVariant v = local.scalar(QStringLiteral("SELECT DownLogNo FROM DownLog WHERE DownTable=?"), Params{table});
    return v.isNull() ? 0 : int(v.toLongLong());
}

// Changes an existing row and adds none, so DownLog must already list the table.
void SetDownLogNo(Connection &local, const QString &table, qint64 number)
{
    local.exec(QStringLiteral("UPDATE DownLog SET DownLogNo=? WHERE DownTable=?"), Params{number, table});
}

// Some names differ in case from their spelling elsewhere, which SQLite does not mind. QTBill is
// not in the list, so the bill counters and the till's number survive a clearing.
QStringList clearedLocalTables()
{
    return {QStringLiteral("JBEmployee"), QStringLiteral("JBClothBarcode"), QStringLiteral("JBCGroupDetail"),
            QStringLiteral("JBCGroup"), QStringLiteral("JBColor"), QStringLiteral("JBSGroupDetail"),
            QStringLiteral("JBSGroup"), QStringLiteral("JBSize"), QStringLiteral("JBGoods"),
            QStringLiteral("JBGoodsType"), QStringLiteral("JBStore"), QStringLiteral("QTAddCardAmount"),
            QStringLiteral("QTCardDiscount"), QStringLiteral("QTCards"), QStringLiteral("QTCashier"),
            QStringLiteral("QTCashierRight"), QStringLiteral("QTHalSaleOrder"), QStringLiteral("QTHalSaleOrderDetail"),
            QStringLiteral("QTCXOrder"), QStringLiteral("QTCXOrderDetail"), QStringLiteral("QTVoucher"),
            QStringLiteral("QTOnOverOrder"), QStringLiteral("QTSaleORder"), QStringLiteral("QTSaleORderDetail"),
            QStringLiteral("QTShop"), QStringLiteral("QTShopTem"), QStringLiteral("QTSysSet")};
}

void ClearLocalData(Connection &local, const QString &iniFile)
{
    Transaction t(local);
    // A mark left standing over an emptied table would hide the rows below it from the next
    // incremental download.
    local.exec(QStringLiteral("UPDATE DownLog SET DownLogNo=0"));
    for (const QString &table : clearedLocalTables())
        local.exec(QStringLiteral("DELETE FROM ") + checkedIdentifier(table));
    t.commit();
    // The settings file follows the data: a till whose data are gone is a new till.
    resetForNewTill(iniFile);
}

} // namespace tavro::pos
