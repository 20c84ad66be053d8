/*
 * Brings the server's base data into the till's local database, table by table. A run starts at
 * DownloadBaseData, which decides between a whole and an incremental copy, and goes on to
 * downloadAll, where the order matters because the tables depending on goods are cleared by the
 * local goods of the previous run. Marks in DownLog tell an incremental run where to go on; a
 * table and its mark are committed together. The same class serves the foreground, on the till's
 * shared connections, and a background thread that opens its own pair.
 */
#include "tavro/pos/download.h"

#include "tavro/pos/localdb.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"

#include <optional>

namespace tavro::pos {

Downloader::Downloader(Connection &server, Connection &local)
    : m_server(server)
    , m_local(local)
{
}

void Downloader::step(const QString &message)
{
    // The background run sets no step callback, so an empty one is normal here.
    if (m_step)
        m_step(message);
}

void Downloader::reportTableError(const QString &table, const QString &text)
{
    // The flag outlives the message: DownloadBaseData reads it after the run and then leaves the
    // restore number unrecorded.
    m_tableFailed = true;
    const QString message = QStringLiteral("下载表") + table + QStringLiteral("出错！！原因：") + text;
    if (m_tableError)
        m_tableError(message);
}

namespace {

// The new mark: the highest change number of the rows read, a row without one counting as 0 (a
// single such row must not take the mark back to the start).
qint64 highestMark(const Dataset &rows)
{
    // A result without a DownLogNo column gives a negative index; the loop is then skipped and the
    // mark is 0.
    const int f = rows.fieldIndex(QStringLiteral("DownLogNo"));
    qint64 mark = 0;
    for (int r = 0; f >= 0 && r < rows.rowCount(); ++r)
        mark = qMax(mark, rows.value(r, f).toLongLong());
    return mark;
}

} // namespace

// Inserts what serverSql returns and gives back the highest change number among the rows. It
// neither empties the table nor opens a transaction: the caller does both first, or the rows would
// be added to the old ones.
qint64 Downloader::copyRows(const QString &table, const QString &serverSql, const Params &params)
{
    const Dataset rows = m_server.query(serverSql, params);
    m_rows += rows.rowCount();
    // BuildInsertSQL keeps the columns both sides have, so a server table with more columns than
    // the till's can still be copied.
    ExecInsertForAllRows(m_local, BuildInsertSQL(m_local, table, rows.fieldNames()), rows);
    return highestMark(rows);
}

// Whole mode empties the table and reads it anew; incremental mode replaces, by keyField, the rows
// at or above the stored mark. With a mark of 120 and rows numbered 120, 123 and 125, those three
// are deleted and inserted again and the mark becomes 125. The modes fail differently: a local
// error in whole mode goes up to the caller and ends the run, in incremental mode it is reported
// and the next table follows.
void Downloader::DownloadTable(const QString &table, const QString &keyField, DownloadMode mode)
{
    // Names cannot be bound as parameters and go into the SQL as text, so they are checked first.
    checkedIdentifier(table);
    checkedIdentifier(keyField);
    if (mode == DownloadMode::Whole) {
        // Emptying, filling and the new mark share one transaction: a mark saved without its rows
        // would make later runs pass over them.
        Transaction t(m_local);
        m_local.exec(QStringLiteral("DELETE FROM ") + table);
        const qint64 mark = copyRows(table, QStringLiteral("SELECT * FROM %1 ORDER BY COALESCE(DownLogNo,0)").arg(table), {});
        SetDownLogNo(m_local, table, mark);
        t.commit();
        return;
    }
    const int mark = GetDownLogNo(m_local, table);
    // Rows carrying the mark itself come again: a writer may have raised a second row to the same
    // number after the last run read the first.
    const Dataset rows = m_server.query(
        QStringLiteral("SELECT * FROM %1 WHERE COALESCE(DownLogNo,0)>=? ORDER BY COALESCE(DownLogNo,0)").arg(table), Params{mark});
    m_rows += rows.rowCount();
    const qint64 newMark = highestMark(rows);
    // The server has been read by now, outside the try: a lost server ends the run, while an error
    // in the local write costs this table alone.
    try {
        Transaction t(m_local);
        {
            // The old rows must go before the inserts, since those carrying the mark itself are
            // normally in the table already. The inner block ends the prepared statement before
            // the inserts begin.
            Connection::Statement del(m_local, QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(table, keyField));
            const int key = rows.fieldIndex(keyField);
            for (int r = 0; r < rows.rowCount(); ++r)
                del.exec(Params{rows.value(r, key)});
        }
        ExecInsertForAllRows(m_local, BuildInsertSQL(m_local, table, rows.fieldNames()), rows);
        SetDownLogNo(m_local, table, newMark);
        t.commit();
    } catch (const DbError &e) {
        reportTableError(table, e.text());
    }
}

// Lists in GoodsTemp the goods changed since the local JBGoods mark, for DownloadGoodsChildTable
// to clear by. It must run before JBGoods is downloaded, which moves that mark. In whole mode the
// list stays empty, as the child tables are then emptied entirely.
void Downloader::FillGoodsTemp(DownloadMode mode)
{
    Transaction t(m_local);
    m_local.exec(QStringLiteral("DELETE FROM GoodsTemp"));
    if (mode == DownloadMode::Incremental) {
        const Dataset goods = m_server.query(QStringLiteral("SELECT GoodsNo FROM JBGoods WHERE COALESCE(DownLogNo,0)>=? ORDER BY COALESCE(DownLogNo,0)"),
                                             Params{GetDownLogNo(m_local, QStringLiteral("JBGoods"))});
        ExecInsertForAllRows(m_local, QStringLiteral("INSERT INTO GoodsTemp (GoodsNo) VALUES (:GoodsNo)"), goods);
    }
    t.commit();
}

// Replaces the rows of a table tied to goods through goodsKey. What to fetch is decided by the
// change number of the goods, not of the child row, so a changed child row arrives when its goods
// has been raised. No mark of its own is stored.
void Downloader::DownloadGoodsChildTable(const QString &table, const QString &keyField, DownloadMode mode, const QString &goodsKey)
{
    checkedIdentifier(table);
    checkedIdentifier(keyField);
    checkedIdentifier(goodsKey);
    if (mode == DownloadMode::Whole) {
        DownloadWholeTable(table);
        return;
    }
    const Dataset rows = m_server.query(
        QStringLiteral("SELECT * FROM %1 WHERE %2 IN (SELECT %2 FROM JBGoods WHERE COALESCE(DownLogNo,0)>=?)").arg(table, goodsKey),
        Params{GetDownLogNo(m_local, QStringLiteral("JBGoods"))});
    m_rows += rows.rowCount();
    try {
        Transaction t(m_local);
        // The rows of the changed goods as the till knew them go; then those the server has now.
        m_local.exec(QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT %2 FROM JBGoods WHERE GoodsNo IN (SELECT GoodsNo FROM GoodsTemp))")
                         .arg(table, goodsKey));
        // A goods new to the till may point at a group the till already holds for other goods:
        // its rows are replaced too, so that they are not written twice.
        if (goodsKey.compare(QLatin1String("GoodsNo"), Qt::CaseInsensitive) != 0) {
            Connection::Statement del(m_local, QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(table, goodsKey));
            const int key = rows.fieldIndex(goodsKey);
            // A group with several detail rows repeats its number in the result; the set makes one
            // delete do for each number.
            QSet<QString> done;
            for (int r = 0; r < rows.rowCount(); ++r) {
                const QString v = rows.value(r, key).toString();
                if (!done.contains(v)) {
                    done.insert(v);
                    del.exec(Params{v});
                }
            }
        } else {
            // The delete above finds goods through the local JBGoods. This one goes by GoodsTemp
            // directly and so also clears rows whose goods has no local record, which would
            // otherwise stand beside the ones inserted next.
            m_local.exec(QStringLiteral("DELETE FROM %1 WHERE GoodsNo IN (SELECT GoodsNo FROM GoodsTemp)").arg(table));
        }
        ExecInsertForAllRows(m_local, BuildInsertSQL(m_local, table, rows.fieldNames()), rows);
        t.commit();
    } catch (const DbError &e) {
        reportTableError(table, e.text());
    }
}

// Replaces the table entirely, so rows deleted on the server vanish here as well. The mark
// copyRows returns is dropped, as these copies are read without one. An error is not caught here
// and leaves before the commit.
void Downloader::DownloadWholeTable(const QString &table)
{
    checkedIdentifier(table);
    Transaction t(m_local);
    m_local.exec(QStringLiteral("DELETE FROM ") + table);
    copyRows(table, QStringLiteral("SELECT * FROM ") + table, {});
    t.commit();
}

// Orders and their details change in one commit, so another connection to the local file does not
// find new orders with old details.
void Downloader::DownloadPromotions()
{
    Transaction t(m_local);
    m_local.exec(QStringLiteral("DELETE FROM QTCXOrderDetail"));
    m_local.exec(QStringLiteral("DELETE FROM QTCXOrder"));
    copyRows(QStringLiteral("QTCXOrder"), QStringLiteral("SELECT * FROM QTCXOrder"), {});
    copyRows(QStringLiteral("QTCXOrderDetail"), QStringLiteral("SELECT * FROM QTCXOrderDetail"), {});
    t.commit();
}

// Runs a download, and makes it a whole one if the server's set was restored since the till's copy
// was taken: the change numbers may then have gone back, and the marks would skip rows. With 2
// recorded in DownSet and 3 on the server, an incremental request becomes a whole one.
void Downloader::DownloadBaseData(DownloadMode mode, bool withPromotions)
{
    // The restores the set has been through, against those of the set the copy came from. A copy
    // that names no set yet is taken as of this set as it is.
    const QString set = m_server.currentDatabase().toLower();
    // Stays empty when no set is open or its state cannot be read; the run then keeps the
    // requested mode and records nothing.
    std::optional<int> restores;
    try {
        if (!set.isEmpty())
            restores = db::setRestoreState(m_server, set).restoreNo;
    } catch (const UserError &) {
    }
    const QVariant copied = restores ? m_local.scalar(QStringLiteral("SELECT RestoreNo FROM DownSet WHERE DBName=?"), Params{set}) : QVariant();
    const bool replaced = restores && !copied.isNull() && copied.toInt() != *restores;
    if (replaced)
        mode = DownloadMode::Whole;
    m_tableFailed = false;
    downloadAll(mode, withPromotions);
    // Recorded after a run without a failed table; an exception skips this as well. For a replaced
    // set the old number then stays, and the next run is whole again.
    if (restores && (copied.isNull() || replaced) && !m_tableFailed) {
        Transaction t(m_local);
        m_local.exec(QStringLiteral("DELETE FROM DownSet WHERE DBName=?"), Params{set});
        m_local.exec(QStringLiteral("INSERT INTO DownSet (DBName, RestoreNo) VALUES (?, ?)"), Params{set, *restores});
        t.commit();
    }
}

// The group tables pass the group number as goodsKey, a column that JBGoods and the child table
// both have. Tables fetched with DownloadWholeTable are replaced whatever the mode.
void Downloader::downloadAll(DownloadMode mode, bool withPromotions)
{
    const auto S = [](const char *s) { return QString::fromUtf8(s); };
    step(S("正在从服务器下载更新的基本资料,请稍候.........."));
    step(S("正在从服务器下载更新的仓库资料,请稍候.........."));
    DownloadTable(S("JBStore"), S("StoreNo"), mode);
    step(S("正在从服务器下载更新的导购员资料,请稍候.........."));
    DownloadTable(S("JBEmployee"), S("EmployeeNo"), mode);
    step(S("正在从服务器下载更新的商品资料,请稍候.........."));
    DownloadWholeTable(S("JBGoodsType"));
    // The goods' own rows come last, while the local goods and their mark still show the
    // previous state the dependent tables are cleared by.
    FillGoodsTemp(mode);
    DownloadGoodsChildTable(S("JBClothBarCode"), S("BarCode"), mode, S("GoodsNo"));
    DownloadGoodsChildTable(S("JBCGroup"), S("CGroupNo"), mode, S("CGroupNo"));
    DownloadGoodsChildTable(S("JBCGroupDetail"), S("CGroupNo"), mode, S("CGroupNo"));
    DownloadWholeTable(S("JBColor"));
    DownloadGoodsChildTable(S("JBSGroup"), S("SGroupNo"), mode, S("SGroupNo"));
    DownloadGoodsChildTable(S("JBSGroupDetail"), S("SGroupNo"), mode, S("SGroupNo"));
    DownloadWholeTable(S("JBSize"));
    DownloadTable(S("JBGoods"), S("GoodsNo"), mode);
    DownloadTable(S("QTVoucher"), S("VoucherNo"), mode);
    step(S("正在从服务器下载更新的零售店相关资料,请稍候.........."));
    DownloadTable(S("QTShop"), S("ShopNo"), mode);
    DownloadTable(S("QTShopTem"), S("ShopTemNo"), mode);
    DownloadTable(S("QTCards"), S("CardNo"), mode);
    DownloadTable(S("QTCashier"), S("CashierNo"), mode);
    DownloadWholeTable(S("QTCashierRight"));
    DownloadWholeTable(S("QTCardDiscount"));
    DownloadWholeTable(S("QTSysSet"));
    DownloadWholeTable(S("JBOrgan"));
    if (withPromotions)
        DownloadPromotions();
}

// Works on the till's shared connections in the caller's thread; table errors go to the message
// sink.
void DownloadBaseData(DownloadMode mode, bool withPromotions, const Downloader::Step &step)
{
    Downloader d(DMFM().conServer, DMFM().conClient);
    d.setStep(step);
    d.setTableError([](const QString &text) { tellError(text, QString()); });
    d.DownloadBaseData(mode, withPromotions);
}

QTThread::QTThread(const ConnectParams &server, const ConnectParams &local, QObject *parent)
    : QThread(parent)
    , m_server(server)
    , m_local(local)
{
}

// Works on connections opened here, apart from the pair the till sells with. A failed table is
// signalled through tableFailed and the run goes on; an error that ends it comes out as failed.
// The handlers are needed because an exception leaving a thread ends the program.
void QTThread::run()
{
    Till().blnDownloading = true;
    try {
        Connection server;
        Connection local;
        server.open(m_server);
        local.open(m_local);
        // Belongs to the connection, and this one is not opened through openLocalFile, so it is
        // set again.
        local.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        Downloader d(server, local);
        d.setTableError([this](const QString &text) { emit tableFailed(text); });
        d.DownloadBaseData(DownloadMode::Incremental, true);
    } catch (const UserError &e) {
        emit failed(QStringLiteral("线程下载表'出错！！原因：") + e.text());
    } catch (const std::exception &e) {
        emit failed(QStringLiteral("线程下载表'出错！！原因：") + QString::fromLocal8Bit(e.what()));
    }
    // Reached after success and after both handlers, so the flag does not stay up when a download
    // fails.
    Till().blnDownloading = false;
}

} // namespace tavro::pos

#include "tavro/pos/moc_download.cpp"
