/*
 * Resets an account set in place, or starts a new period in a new database. RebuildAccount empties
 * the registered tables in one transaction and then either restores opening balances or inserts
 * the base defaults. CarryForwardAccount copies the current set into a new database, turns its
 * stock into opening documents, clears the business tables and registers the set last. Both go
 * through ClearRegisteredTables, which decides by the XTTables registry, and both can get their
 * stock from RebuildStockFromOpening, which must run after the old stock rows are gone. Progress
 * is counted in Steps, where a cancel becomes a DbError.
 */
#include "rebuild/periodreset.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/upgrade.h"
#include "tavro/database/accountdb.h"
#include "tavro/database/quantity.h"
#include "tavro/database/stock.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/sqltext.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

namespace tavro::admin {

namespace {

// Holds the one setting shared by setSeedDatabaseFile and ReseedLookupTables. It is built at the
// first call, so it does not depend on the order in which other static objects start.
QString &seedFileSetting()
{
    static QString file;
    return file;
}

// Steps of a long run, reported and cancellable between them.
class Steps {
public:
    // The callback is kept by reference, so it must outlive this object; both users pass their own
    // parameter, which does.
    Steps(const db::Progress &progress, int total, QString cancelText) : m_progress(progress), m_total(total), m_cancel(std::move(cancelText)) {}
    // Throws when the callback returns false, so a call belongs only where the work may stop. An
    // empty callback just counts. The count never passes the total: in a carry-forward 4 steps and
    // 12 levels reach 16, and the later calls report 16 again.
    void advance(int by = 1)
    {
        m_done = qMin(m_total, m_done + by);
        if (m_progress && !m_progress(m_done, m_total))
            throw DbError(m_cancel);
    }

private:
    const db::Progress &m_progress;
    int m_total;
    QString m_cancel;
    int m_done = 0;
};

// The registry walk: every registered table that is not a system table, from level 8 down to -3
// (rows that name others go first), emptied unless keep says otherwise. One step per level.
void ClearRegisteredTables(Connection &conn, const std::function<bool(const QString &table, int type)> &keep, Steps &steps)
{
    // Lower case on both sides, because the registry may spell a name differently from the
    // database. Reading the list once is enough, as the walk creates and drops no table.
    QSet<QString> existing;
    for (const QString &t : conn.tableNames())
        existing.insert(t.toLower());
    Connection::Statement levelRows(conn, QStringLiteral("SELECT TableName, TType FROM XTTables WHERE TLevel=? AND COALESCE(SysDefault,0)=0 "
                                                         "ORDER BY TableName"));
    for (int level = 8; level >= -3; --level) {
        const Dataset rows = levelRows.query(Params{level});
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QString table = rows.value(r, QStringLiteral("TableName")).toString().trimmed();
            // A registered table this set does not have holds nothing to delete.
            if (!existing.contains(table.toLower()) || keep(table, rows.value(r, QStringLiteral("TType")).toInt()))
                continue;
            // The name comes from a data row and is joined into the statement, as a table name
            // cannot be a parameter; hence the identifier check.
            conn.exec(QStringLiteral("DELETE FROM ") + sql::requireIdentifier(table));
        }
        steps.advance();
    }
}

// Runs the statements in the order given, which callers rely on to delete rows before the rows
// they refer to. Some texts hold Chinese names, so they are read as UTF-8.
void runAll(Connection &conn, std::initializer_list<const char *> statements)
{
    for (const char *s : statements)
        conn.exec(QString::fromUtf8(s));
}

bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Must run before ApplyOpeningBalances, which puts opening amounts into some of the columns zeroed
// here. A goods without opening lines keeps the cost of 0 set here.
void ResetRunningBalances(Connection &conn)
{
    runAll(conn, {"UPDATE JBClient SET AdvanceAmount=0, NeedRecive=0, SaleAmount=0, SplusAmount=0, SaleCount=0",
                  "UPDATE JBSupplier SET AdvanceAmount=0, NeedPay=0, BuyAmount=0, SplusAmount=0, BuyCount=0",
                  "UPDATE JBBill SET BillDate=NULL, BillLine=NULL, BillCount=NULL, OrderNo=NULL",
                  "UPDATE JBAccountDetail SET Amount=0",
                  "UPDATE JBGoods SET CostPrice=0, LastBuyPrice=0, LastBuyDate=NULL"});
}

// With keepOpening, a client whose PreAmount is 500 owes 500 again. Without it PreAmount becomes 0
// as well, and NeedRecive stays at the 0 that ResetRunningBalances gave it.
void ApplyOpeningBalances(Connection &conn, bool keepOpening)
{
    if (keepOpening) {
        runAll(conn, {"UPDATE JBSupplier SET NeedPay=PreAmount", "UPDATE JBClient SET NeedRecive=PreAmount",
                      "UPDATE JBAccountDetail SET Amount=BeginAmount"});
        RebuildStockFromOpening(conn);
        return;
    }
    // The colour-size rows go with their documents, so none outlives them.
    runAll(conn, {"UPDATE JBSupplier SET PreAmount=0", "UPDATE JBClient SET PreAmount=0", "UPDATE JBAccountDetail SET BeginAmount=0",
                  "DELETE FROM CKInitStoreDetailCS", "DELETE FROM CKInitStoreDetail", "DELETE FROM CKInitStore"});
}

void ReseedLookupTables(Connection &conn)
{
    // An own seed file where the installation has one; otherwise the short lists the program
    // ships, the ones every new set starts with.
    QString file = seedFileSetting();
    if (file.isEmpty())
        file = core::dataDir() + QStringLiteral("/Tavr.MDB");
    const QStringList tables = db::defaultLookupTables();
    // The old rows go first in both cases below, so neither the defaults nor the copied rows meet
    // leftovers.
    for (const QString &table : tables) {
        if (conn.tableExists(table))
            conn.exec(QStringLiteral("DELETE FROM ") + sql::requireIdentifier(table));
    }
    if (!QFile::exists(file)) {
        db::insertDefaultLookups(conn);
        return;
    }
    Connection seed;
    ConnectParams p;
    p.server = QStringLiteral(".");
    p.file = file;
    p.mustExist = true;
    seed.open(p);
    for (const QString &table : tables) {
        // A table the seed file lacks is skipped and stays empty; the shipped lists are used only
        // when there is no file at all.
        if (conn.tableExists(table) && seed.tableExists(table))
            db::copyTableRows(seed, conn, table, table);
    }
}

// Meant for base tables the walk has just emptied, since the rows carry fixed numbers. Colours,
// sizes and their groups come before the detail rows that join them by number.
void InsertBaseDefaults(Connection &conn, int accountNo)
{
    runAll(conn, {"INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, TypeNo, SysFlag) VALUES ('001','001','现金 ','21120015',1)",
                  "INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, TypeNo, SysFlag) VALUES ('002','002','工商银行 ','21120016',1)"});
    // Without a positive account number there is no set entry to update.
    if (accountNo > 0)
        db::setAccountOrgDptNo(conn, accountNo, QString());
    runAll(conn, {"INSERT INTO JBExpenseType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) VALUES ('10001','001','收入类 ','0','10001')",
                  "INSERT INTO JBExpenseType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) VALUES ('10002','002','支出类 ','0','10002')",
                  "INSERT INTO JBColor (ColorNo, ColorCode, ColorName, Memo, SystemFlag) VALUES ('001','00','通用色','',1)",
                  "INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES ('001','通用色组')",
                  "INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('001','001')",
                  "INSERT INTO JBSize (SizeNo, SizeCode, SizeName, Memo, SystemFlag) VALUES ('001','00','通用码','',1)",
                  "INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES ('001','通用码组')",
                  "INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('001','001')",
                  "INSERT INTO JBCardType (CardTypeID, CardTypeCode, CardTypeName, Discount, SystemFlag) VALUES ('001','001','普通会员卡',85,1)",
                  "INSERT INTO JBCardType (CardTypeID, CardTypeCode, CardTypeName, Discount, SystemFlag) VALUES ('002','002','储值卡',85,1)"});
    ReseedLookupTables(conn);
}

// The tables a new period starts from, copied from the current set in one consistent read:
// system and base tables, and the stock the opening documents are made of. The documents of the
// year are not copied: the new period empties them anyway. The read goes into a file of its own
// first, so that it never waits for the new set's writes (the embedded engine's registry is
// shared by both connections).
void CopyCarriedTables(Connection &conn, const QString &currentDb, int version)
{
    // Declared before the connection that uses it: locals are destroyed in reverse order, so the
    // file is closed before its folder is deleted.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw DbError(QStringLiteral("无法创建临时文件夹！"));
    Connection copy;
    ConnectParams file;
    file.server = QStringLiteral(".");
    file.file = folder.filePath(QStringLiteral("carried.db"));
    copy.open(file);
    // Brought to the same schema version as the new set, so that tables and columns match on both
    // legs of the copy.
    db::migrate(copy, version);
    QStringList tables;
    {
        Connection src;
        ConnectParams params = conn.params();
        params.database = currentDb;
        src.open(params);
        Transaction read(src);
        // Asked for only when the transaction just opened is the outermost one, and before the
        // first read, so that all tables are read as of one moment.
        if (src.transactionDepth() == 1)
            src.useSnapshot();
        QHash<QString, bool> carried;
        const Dataset registry = src.query(QStringLiteral("SELECT TableName, TType, SysDefault FROM XTTables"));
        for (int r = 0; r < registry.rowCount(); ++r)
            carried.insert(registry.value(r, QStringLiteral("TableName")).toString().trimmed().toLower(),
                           registry.value(r, QStringLiteral("TType")).toInt() == 1 || registry.value(r, QStringLiteral("SysDefault")).toInt() == 1);
        // These two override what the registry said: a stock table listed with TType 2 and
        // SysDefault 0 has just been entered as false and becomes true here.
        carried.insert(QStringLiteral("ckcurrstore"), true);
        carried.insert(QStringLiteral("ckcurrstorecs"), true);
        Transaction write(copy);
        for (const QString &table : src.tableNames()) {
            // Tables the registry does not know travel too: nothing says they may be left behind.
            if (db::isUnfinishedMarker(table) || !sql::isIdentifier(table) || !copy.tableExists(table) || !carried.value(table.toLower(), true))
                continue;
            // The migration may have filled the table with starting rows; without the delete they
            // would stand beside the copied ones.
            copy.exec(QStringLiteral("DELETE FROM ") + table);
            db::copyTableRows(src, copy, table, table);
            tables << table;
        }
        write.commit();
    }
    // The source is closed by now. The second leg writes to whatever database conn is using, so
    // the caller must have switched to the new set.
    Transaction write(conn);
    for (const QString &table : tables) {
        conn.exec(QStringLiteral("DELETE FROM ") + table);
        db::copyTableRows(copy, conn, table, table);
    }
    write.commit();
}

// For a run that does not keep users, after the walk: the fixed number counts on JBUser being
// empty.
void CreateAdminUser(Connection &conn)
{
    conn.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag, StopFlag) VALUES ('001','system','系统管理员','',1,0)"));
}

} // namespace

// Takes effect at the next reseeding. An empty name brings back the default file in the data
// folder.
void setSeedDatabaseFile(const QString &file)
{
    seedFileSetting() = file;
}

// Adds the checked opening documents to the stock and sets cost prices from them. It adds rather
// than replaces, so the stock tables must be empty first: a row left at 5 with an opening quantity
// of 5 would end at 10.
void RebuildStockFromOpening(Connection &conn)
{
    // One row per store and goods: checked lines of 3 and 4 give 7, while an unchecked document
    // adds nothing.
    const QString lines = QStringLiteral("SELECT b.StoreNo, a.GoodsNo, SUM(COALESCE(a.Quantity,0)) AS Q FROM CKInitStoreDetail a "
                                         "JOIN CKInitStore b ON a.OrderNo=b.OrderNo WHERE COALESCE(b.CheckFlag,0)=1 GROUP BY b.StoreNo, a.GoodsNo");
    // An update reaches only rows that exist, so missing pairs are first created with quantity 0.
    // The colour-size table is filled in the same two steps.
    conn.exec(QStringLiteral("INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity) SELECT x.StoreNo, x.GoodsNo, 0 FROM (%1) x "
                             "WHERE NOT EXISTS (SELECT 1 FROM CKCurrStore c WHERE c.StoreNo=x.StoreNo AND c.GoodsNo=x.GoodsNo)")
                  .arg(lines));
    conn.exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=%2 FROM (%1) x "
                             "WHERE CKCurrStore.StoreNo=x.StoreNo AND CKCurrStore.GoodsNo=x.GoodsNo")
                  .arg(lines, db::quantityAddedSql(QStringLiteral("CKCurrStore.Quantity"), QStringLiteral("x.Q"))));
    // A colour-size row holds no goods number; it finds its goods through the document line with
    // the same order and serial number.
    const QString cells = QStringLiteral("SELECT c.StoreNo, b.GoodsNo, a.ColorNo, a.SizeNo, SUM(COALESCE(a.Quantity,0)) AS Q "
                                         "FROM CKInitStoreDetailCS a JOIN CKInitStoreDetail b ON a.OrderNo=b.OrderNo AND a.SerialNo=b.SerialNo "
                                         "JOIN CKInitStore c ON a.OrderNo=c.OrderNo WHERE COALESCE(c.CheckFlag,0)=1 "
                                         "GROUP BY c.StoreNo, b.GoodsNo, a.ColorNo, a.SizeNo");
    conn.exec(QStringLiteral("INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) SELECT x.StoreNo, x.GoodsNo, x.ColorNo, "
                             "x.SizeNo, 0 FROM (%1) x WHERE NOT EXISTS (SELECT 1 FROM CKCurrStoreCS c WHERE c.StoreNo=x.StoreNo "
                             "AND c.GoodsNo=x.GoodsNo AND c.ColorNo=x.ColorNo AND c.SizeNo=x.SizeNo)")
                  .arg(cells));
    conn.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=%2 FROM (%1) x "
                             "WHERE CKCurrStoreCS.StoreNo=x.StoreNo AND CKCurrStoreCS.GoodsNo=x.GoodsNo AND CKCurrStoreCS.ColorNo=x.ColorNo "
                             "AND CKCurrStoreCS.SizeNo=x.SizeNo")
                  .arg(cells, db::quantityAddedSql(QStringLiteral("CKCurrStoreCS.Quantity"), QStringLiteral("x.Q"))));
    // Taking the opening lines in one after the other into empty stock gives each goods the
    // quantity-weighted price of its lines; lines whose sum is no quantity above zero at the
    // quantity precision (a binary hair of nothing) are no divisor.
    conn.exec(QStringLiteral("UPDATE JBGoods SET CostPrice=x.C FROM (SELECT a.GoodsNo, SUM(COALESCE(a.Quantity,0)*COALESCE(a.CKPrice,0))"
                             "/SUM(COALESCE(a.Quantity,0)) AS C FROM CKInitStoreDetail a JOIN CKInitStore b ON a.OrderNo=b.OrderNo "
                             "WHERE COALESCE(b.CheckFlag,0)=1 GROUP BY a.GoodsNo HAVING %1) x "
                             "WHERE JBGoods.GoodsNo=x.GoodsNo")
                  .arg(db::belowZeroQuantitySql(QStringLiteral("-SUM(COALESCE(a.Quantity,0))"))));
    // The stock rows take that cost, and their value follows.
    db::restateStockValue(conn);
}

void RebuildAccount(Connection &conn, const RebuildOptions &options, const db::Progress &progress)
{
    // The whole run stands or falls with its own transaction, so it must not be nested in a
    // caller's.
    if (conn.inTransaction())
        throw DbError(QStringLiteral("事务进行中，不能重建帐套！"));
    // Twelve levels from 8 to -3, one step before the commit and one after it.
    Steps steps(progress, 14, QStringLiteral("系统重建已取消！"));
    Transaction t(conn);
    ClearRegisteredTables(
        conn,
        [&](const QString &table, int type) {
            // The two user tables follow keepUsers alone, whatever their registered type. With
            // keepBase off and keepUsers on, the other type 1 tables are emptied and the operators
            // stay.
            const bool userTable = sameName(table, "JBUser") || sameName(table, "XTOPRight");
            if (userTable)
                return options.keepUsers;   // rights never outlive the operators they name
            return options.keepBase && type == 1;
        },
        steps);
    // keepOpening counts only together with keepBase, as the opening amounts live in base tables.
    if (options.keepBase) {
        ResetRunningBalances(conn);
        ApplyOpeningBalances(conn, options.keepOpening);
    } else {
        InsertBaseDefaults(conn, options.accountNo);
    }
    if (!options.keepUsers)
        CreateAdminUser(conn);
    // The last point where a cancel comes before the commit.
    steps.advance();
    t.commit();
    steps.advance();
}

// On success conn is left on the new database; on failure it is put back on currentDb as far as
// that succeeds.
void CarryForwardAccount(Connection &conn, const QString &currentDb, const CarryForwardTarget &target, const QString &operatorName,
                         const services::BillNumbering &numbering, const db::Progress &progress)
{
    if (target.accountName.trimmed().isEmpty() || target.dbName.trimmed().isEmpty())
        throw DbError(QStringLiteral("请输入新帐套的名称和数据库名！"));
    sql::requireDatabaseName(target.dbName);
    if (conn.inTransaction())
        throw DbError(QStringLiteral("事务进行中，不能结转帐套！"));
    Steps steps(progress, 16, QStringLiteral("帐套结转已取消！"));
    conn.useDatabase(QString());
    const QList<db::AccountInfo> sets = db::accountSets(conn);
    db::AccountInfo info;
    for (const db::AccountInfo &a : sets) {
        // The current set's entry serves as the pattern for the new one; number, name and database
        // are replaced before registration.
        if (a.dbName.compare(currentDb, Qt::CaseInsensitive) == 0)
            info = a;
        if (a.accountName == target.accountName.trimmed() || a.dbName.compare(target.dbName, Qt::CaseInsensitive) == 0) {
            // Back to the caller's database before each throw, since the cleanup further down
            // covers only the building of the new set.
            conn.useDatabase(currentDb);
            throw DbError(QStringLiteral("帐套“%1”已经存在！").arg(a.accountName), DbError::Kind::DuplicateKey);
        }
    }
    // A leftover of a run that ended part-way (never registered) is replaced; a set is not.
    if (conn.databaseExists(target.dbName)) {
        if (!db::isUnfinishedLeftover(conn, target.dbName)) {
            conn.useDatabase(currentDb);
            throw DbError(QStringLiteral("数据库“%1”已经存在！").arg(target.dbName), DbError::Kind::DuplicateKey);
        }
        conn.dropDatabase(target.dbName);
    }
    conn.useDatabase(currentDb);
    const int version = db::schemaVersion(conn);
    steps.advance();
    // Tells the cleanup whether this run made the database. If the creation itself fails, nothing
    // may be dropped under that name.
    bool built = false;
    try {
        conn.useDatabase(QString());
        conn.createDatabase(target.dbName);
        built = true;
        conn.useDatabase(target.dbName);
        // Marked at once after creation, so that a run killed during the long copy leaves a
        // database the next run recognises as a leftover.
        db::markUnfinished(conn);
        db::migrate(conn, version);
        steps.advance();
        CopyCarriedTables(conn, currentDb, version);
        steps.advance();
        Transaction t(conn);
        // The new set keeps only the opening documents this run makes, numbered from its own
        // restarted counters.
        runAll(conn, {"DELETE FROM CKInitStoreDetailCS", "DELETE FROM CKInitStoreDetail", "DELETE FROM CKInitStore",
                      "UPDATE JBBill SET BillDate=NULL, BillLine=NULL, BillCount=NULL, OrderNo=NULL"});
        // Made after the counters are cleared, so the opening documents take their numbers from
        // the restarted ones.
        services::BillNumberer numberer(conn, numbering);
        const Dataset stores = conn.query(QStringLiteral("SELECT DISTINCT StoreNo FROM CKCurrStore ORDER BY StoreNo"));
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        // Each store with stock rows gets a document, even if no goods qualifies; its total is
        // then 0.
        for (int s = 0; s < stores.rowCount(); ++s) {
            const QString store = stores.value(s, QStringLiteral("StoreNo")).toString();
            const QString no = numberer.next(QStringLiteral("CKInitStore"), true);
            // Entered as checked already, because RebuildStockFromOpening counts checked documents
            // only.
            conn.exec(QStringLiteral("INSERT INTO CKInitStore (OrderNo, OrderDate, StoreNo, Operator, CheckFlag, CheckMan, CheckDate) "
                                     "VALUES (?, ?, ?, ?, 1, ?, GetDate())"),
                      Params{no, today, store, operatorName, operatorName});
            // The store's goods with at least one cell in stock (not zero at the quantity precision),
            // one line each, in goods order.
            const QString cellHeld = QStringLiteral("NOT (%1)").arg(db::quantityIsZeroSql(QStringLiteral("COALESCE(c.Quantity,0)")));
            const NamedParams p{{QStringLiteral("no"), no}, {QStringLiteral("store"), store}};
            conn.exec(QStringLiteral("INSERT INTO CKInitStoreDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount, UnitRate) "
                                     "SELECT :no, ROW_NUMBER() OVER (ORDER BY s.GoodsNo), s.GoodsNo, COALESCE(s.Quantity,0), "
                                     "COALESCE(s.CostPrice,0), COALESCE(s.Quantity,0)*COALESCE(s.CostPrice,0), 1 FROM CKCurrStore s "
                                     "WHERE s.StoreNo=:store AND EXISTS (SELECT 1 FROM CKCurrStoreCS c WHERE c.StoreNo=s.StoreNo "
                                     "AND c.GoodsNo=s.GoodsNo AND %1)")
                          .arg(cellHeld),
                      p);
            // Needs the lines written just before: the join takes each cell's SerialNo from the
            // line of its goods.
            conn.exec(QStringLiteral("INSERT INTO CKInitStoreDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) "
                                     "SELECT :no, d.SerialNo, c.ColorNo, c.SizeNo, c.Quantity FROM CKCurrStoreCS c "
                                     "JOIN CKInitStoreDetail d ON d.OrderNo=:no AND d.GoodsNo=c.GoodsNo "
                                     "WHERE c.StoreNo=:store AND %1")
                          .arg(cellHeld),
                      p);
            conn.exec(QStringLiteral("UPDATE CKInitStore SET CKAmount=(SELECT COALESCE(SUM(CKAmount),0) FROM CKInitStoreDetail WHERE OrderNo=:no) "
                                     "WHERE OrderNo=:no"),
                      p);
        }
        steps.advance();
        // Business tables go, base data (opening documents included) stays.
        ClearRegisteredTables(conn, [](const QString &, int type) { return type == 1; }, steps);
        // Turnover starts at 0 but debts go on: a supplier with NeedPay 1200 opens with PreAmount
        // 1200. ResetRunningBalances would not do here, as it zeroes the very amounts to be
        // carried.
        runAll(conn, {"UPDATE JBClient SET AdvanceAmount=0, SaleAmount=0, SplusAmount=0, SaleCount=0",
                      "UPDATE JBSupplier SET AdvanceAmount=0, BuyAmount=0, SplusAmount=0, BuyCount=0",
                      "UPDATE JBSupplier SET PreAmount=NeedPay", "UPDATE JBClient SET PreAmount=NeedRecive",
                      "UPDATE JBAccountDetail SET BeginAmount=Amount"});
        // Puts the stock back from the new documents, into tables the walk has emptied.
        RebuildStockFromOpening(conn);
        t.commit();
        steps.advance();

        // Registered last: until here the new set is an unfinished leftover the next run replaces.
        conn.useDatabase(QString());
        // The number copied from the current set is dropped, so the new set is not registered
        // under the old one.
        info.accountNo = 0;
        info.accountName = target.accountName.trimmed();
        info.dbName = target.dbName;
        db::registerAccountSet(conn, info);
        db::finishCreation(conn, target.dbName);
        db::markNewPeriod(conn, target.dbName);
        conn.useDatabase(target.dbName);
        steps.advance();
    } catch (...) {
        try {
            // Unwinding has already ended the transaction; the connection must also leave the new
            // database before that can be dropped.
            conn.useDatabase(QString());
            if (built) {
                // The failure may come after registration, a cancel at the last step included, so
                // the entry is removed along with the database.
                db::unregisterAccountSetNamed(conn, target.accountName);
                conn.dropDatabase(target.dbName);
            }
            conn.useDatabase(currentDb);
        } catch (...) {
        }
        // A failure of the cleanup is swallowed above, so the caller gets the error that stopped
        // the run.
        throw;
    }
}

} // namespace tavro::admin
