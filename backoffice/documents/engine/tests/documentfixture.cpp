/*
 * Gives the document tests a prepared account set and the helpers to fill, save, approve and
 * inspect documents in it. SetUp copies a set holding the module SQL and a little master data; a
 * test then builds documents through fill or the money and stock helpers and reads the results
 * with the small query functions. TearDown checks that the books still balance unless the test has
 * given a reason not to. The last group of helpers makes an action fail at one statement after
 * another, or runs it against a second connection.
 */
#include "documentfixture.h"
#include "tavro/test/booksbalance.h"

#include "tavro/database/accountdb.h"
#include "tavro/documents/purchasing.h"
#include "tavro/documents/salestakeover.h"
#include "tavro/documents/stockkinds.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>

namespace tavro::doctest {

using namespace documents;

// A kind is left out only when it has no trading side and its lines are goods, as with purely
// internal stock documents.
QList<const DocumentKind *> tradeKinds()
{
    QList<const DocumentKind *> out;
    for (const DocumentKind *k : allKinds())
        if (k->side != DocumentKind::Side::None || k->lineRef.field != QLatin1String("GoodsNo"))  // and the finance documents
            out << k;
    return out;
}

namespace {

// The fixture's master data: goods, colours, sizes, a store, a supplier, a client, two settlement
// accounts and an expense item.
void addMasterData(Connection &c)
{
    // The test data elsewhere relies on these keys and costs: fill repeats the costs 10 and 20 for
    // G1 and G2, and the cell names such as C1/Z1 join a ColorNo and a SizeNo. Change them
    // together.
    c.execBatch(QStringLiteral(
        "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions) VALUES ('G1', 'A001', '衬衫', 10, 3);"
        "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions) VALUES ('G2', 'A002', '裤子', 20, 0);"
        "INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C1', '01', '红');"
        "INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C2', '02', '蓝');"
        "INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('Z1', '01', 'S');"
        "INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('Z2', '02', 'M');"
        "INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('Z3', '03', 'L');"
        "INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S1', '01', '总仓');"
        "INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName) VALUES ('SP1', '01', '供应商甲');"
        "INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES ('CL1', 'KH01', '客户甲');"
        "INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName) VALUES ('AC1', '01', '现金');"
        "INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName) VALUES ('AC2', '02', '银行');"
        "INSERT INTO JBExpense (ExpenseNo, ExpenseCode, ExpenseName) VALUES ('E1', 'FY01', '运费')"));
}

} // namespace

// Adds one colour and size row per cell. The serial ties the cells to their goods line, so it must
// equal that line's SerialNo. The cell C2/Z2 is split at the slash into colour C2 and size Z2.
void DocumentTest::appendCells(Document &d, int serial, const QList<QPair<QString, double>> &cells)
{
    for (const auto &[cell, q] : cells) {
        Dataset &cs = d.colorSize();
        cs.append();
        cs.setValue(QStringLiteral("SerialNo"), serial);
        cs.setValue(QStringLiteral("ColorNo"), cell.section(QLatin1Char('/'), 0, 0));
        cs.setValue(QStringLiteral("SizeNo"), cell.section(QLatin1Char('/'), 1, 1));
        cs.setValue(QStringLiteral("Quantity"), q);
        // A count's cell: counted from a book of 0.
        if (cs.hasField(QStringLiteral("RealQuantity"))) {
            cs.setValue(QStringLiteral("AccountQuantity"), 0.0);
            cs.setValue(QStringLiteral("RealQuantity"), q);
        }
        cs.post();
    }
}

// The books are checked while the connection is still there, so before the base class tears down.
// A skipped test may have no connection, and a non-empty m_booksUnchecked means that the test has
// already accounted for its books.
void DocumentTest::TearDown()
{
    if (conn && !IsSkipped() && m_booksUnchecked.isEmpty())
        EXPECT_BOOKS_BALANCE(*conn);
    EngineTest::TearDown();
}

// For tests that go on to write rows by hand: what the documents did up to here is still checked,
// and only the part after it is excused.
void DocumentTest::checkBooksThenOwnRows(const char *why)
{
    EXPECT_BOOKS_BALANCE(*conn);
    booksNeedNotBalance(why);
}

void DocumentTest::SetUp()
{
    // Before the connection opens: it registers the SQL functions that exist then.
    db::init();
    // Cases copy one set that the shipped module SQL and the master data went into once.
    // TAVRO_TEST_PREPARED=migrated: every case loads them into a copy of the migrated set (to compare).
    if (qEnvironmentVariable("TAVRO_TEST_PREPARED") == QLatin1String("migrated")) {
        SetUpPrepared(QStringLiteral("migrated"), [](Connection &c) { db::migrate(c); });
        // A skipped setup leaves nothing to load into, and the next lines use the connection.
        if (IsSkipped())
            return;
        db::loadModuleStore(*conn);
        addMasterData(*conn);
        return;
    }
    SetUpPrepared(QStringLiteral("documents"), [](Connection &c) {
        db::migrate(c);
        db::loadModuleStore(c);
        addMasterData(c);
    });
}

// The log function keeps a pointer to the fixture, so the session must not outlive the test. Only
// the text of an entry is collected; its first argument is dropped.
Session DocumentTest::session(Connection &c)
{
    Session s = counterSession(c, QStringLiteral("张三"));
    s.writeLog = [this](const QString &, const QString &text) { log << text; };
    return s;
}

// Turns each row into one line of name=value pairs, so that two datasets can be compared whole and
// a failed test prints readable rows. A difference in field order counts as a difference too.
QStringList DocumentTest::datasetRows(const Dataset &ds)
{
    QStringList out;
    for (int r = 0; r < ds.rowCount(); ++r) {
        QStringList values;
        for (int i = 0; i < ds.fieldCount(); ++i)
            values << ds.fieldName(i) + QLatin1Char('=') + ds.value(r, i).toString();
        out << values.join(QLatin1Char(' '));
    }
    return out;
}

// Loads the same document afresh and compares header, lines and cells with what d holds in memory.
// It catches an action that changes the database but leaves the open document showing old values.
// Edits not yet saved fail it too.
void DocumentTest::expectShowsStored(const documents::Document &d, const char *when)
{
    SCOPED_TRACE(when);
    documents::Document stored(session(), d.kind());
    stored.load(d.number());
    EXPECT_EQ(datasetRows(d.header()), datasetRows(stored.header()));
    EXPECT_EQ(datasetRows(d.lines()), datasetRows(stored.lines()));
    EXPECT_EQ(datasetRows(d.colorSize()), datasetRows(stored.colorSize()));
    EXPECT_FALSE(d.lines().hasPendingChanges() || d.colorSize().hasPendingChanges());
}

// Needs an approved document whose approval recorded a cost. Copying and saving then has to give a
// document with no recorded cost, as that belongs to the approval of the original.
void DocumentTest::expectCopyKeepsNoCost(documents::Document &d)
{
    const documents::DocumentKind &k = d.kind();
    QList<QPair<QString, QString>> tables;  // table, its key
    // Kinds differ in where they record cost, so the tables are picked by the presence of the
    // column. Lines are keyed by OrderNo, headers by the kind's own key field.
    for (const auto &[table, key] : {qMakePair(k.headerTable, k.keyField), qMakePair(k.lineTable, QStringLiteral("OrderNo"))})
        if (!table.isEmpty() && conn->columnNames(table).contains(QStringLiteral("CostFound"), Qt::CaseInsensitive))
            tables.append({table, key});
    ASSERT_FALSE(tables.isEmpty()) << k.moduleNo.toStdString() << " keeps no cost";
    // Takes the number as a parameter because the document's number changes with the copy: the
    // same count serves the original first and the new document afterwards.
    const auto kept = [&](const QString &no) {
        double rows = 0;
        for (const auto &[table, key] : tables)
            rows += num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=? AND (CostFound IS NOT NULL OR CostLeft IS NOT NULL)").arg(table, key),
                        Params{no});
        return rows;
    };
    ASSERT_GT(kept(d.number()), 0) << "the approval kept the cost it found";
    d.copyAsNew();
    d.save();
    EXPECT_EQ(kept(d.number()), 0) << k.moduleNo.toStdString();
}

QString DocumentTest::saveOrder(int mode, const QList<TestLine> &lines, double preAmount, Connection *on)
{
    return saveDocument(purchaseOrderKind(), mode, lines, preAmount, on);
}

// Fills a new document of whichever kind with values that pass its checks, but does not save it.
// The kinds have different columns, so setIf skips fields that a header lacks. Payment kinds need
// no lines and return early; expense kinds get item lines; goods kinds get lines with cells.
void DocumentTest::fill(Document &d, int mode, const QList<TestLine> &lines, double preAmount)
{
    const bool sale = d.kind().side == DocumentKind::Side::Sale;
    d.newDocument();
    Dataset &h = d.header();
    auto setIf = [](Dataset &ds, const QString &field, const QVariant &v) {
        if (ds.hasField(field))
            ds.setValue(field, v);
    };
    setIf(h, sale ? QStringLiteral("ClientNo") : QStringLiteral("SupplierNo"), sale ? QStringLiteral("CL1") : QStringLiteral("SP1"));
    setIf(h, QStringLiteral("StoreNo"), QStringLiteral("S1"));
    setIf(h, QStringLiteral("RePayType"), QStringLiteral("AC1"));
    // The value of the lines, used where the header itself carries the amount: 3 pieces at 10 and
    // 2 at 20 make 70.
    double total = 0;
    for (const TestLine &l : lines)
        total += l.quantity * l.price;
    // A PayType column marks a payment or receipt, which has a sum of money in its header and no
    // goods lines.
    if (h.hasField(QStringLiteral("PayType"))) {
        // Payments and receipts without documents to settle: paid straight (modes 0, 1) or in
        // advance (2, 3), the lines' value in all.
        h.setValue(QStringLiteral("PayType"), mode < 2 ? 5 : 2);
        h.setValue(QStringLiteral("Amount"), total);
        h.post();
        return;
    }
    // Orders settle by mode; warehouse documents and expenses settle with money ("结款") in
    // modes 2 and 3, paying their whole amount.
    const bool modes = h.hasField(QStringLiteral("SettleTypeFlag"));
    setIf(h, QStringLiteral("SettleTypeFlag"), mode);
    setIf(h, QStringLiteral("PreAmount"), preAmount);
    // Kinds without settlement modes still take the mode argument: 0 and 1 leave CollateType at 0,
    // while 2 and 3 set it to 1 and also fill the paid amount at the end.
    if (!modes)
        setIf(h, QStringLiteral("CollateType"), mode >= 2 ? 1 : 0);
    setIf(h, QStringLiteral("InOutTypeNo"), 1);
    // Expenses: the client paid them.
    setIf(h, QStringLiteral("ExpenseType"), QStringLiteral("对方垫付"));
    h.post();
    int serial = 0;
    // On the sales side, a kind without a colour and size table has expense items as its lines.
    if (sale && d.kind().csTable.isEmpty()) {
        // Lines of expense items: the line's value as its amount.
        for (const TestLine &l : lines) {
            Dataset &ds = d.lines();
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), ++serial);
            ds.setValue(QStringLiteral("ExpenseNo"), QStringLiteral("E1"));
            ds.setValue(QStringLiteral("Amount"), l.quantity * l.price);
            ds.post();
        }
        return;
    }
    for (const TestLine &l : lines) {
        ++serial;
        Dataset &ds = d.lines();
        if (!goodsKind(d.kind())) {
            // An expense or settled-document line: its key, valued as the goods line would be.
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), serial);
            // Bank lines move money from AC1 to AC2.
            const bool accounts = d.kind().lineRef.table == QLatin1String("JBAccountDetail");
            ds.setValue(d.kind().lineRef.field, accounts ? QStringLiteral("AC1") : QStringLiteral("E1"));
            for (const DocumentKind::Reference &more : d.kind().moreLineRefs)
                ds.setValue(more.field, QStringLiteral("AC2"));
            ds.setValue(QStringLiteral("Amount"), l.quantity * l.price);
            // A settled-document line collates all of its amount.
            if (ds.hasField(QStringLiteral("NowCollated")))
                ds.setValue(QStringLiteral("NowCollated"), l.quantity * l.price);
            ds.post();
            continue;
        }
        ds.append();
        ds.setValue(QStringLiteral("SerialNo"), serial);
        ds.setValue(QStringLiteral("GoodsNo"), l.goodsNo);
        ds.setValue(QStringLiteral("Quantity"), l.quantity);
        ds.setValue(QStringLiteral("Price"), l.price);
        ds.setValue(QStringLiteral("OrigPrice"), l.price);
        // The two sides name the value before tax differently. With a tax of 0 it equals Amount,
        // so the totals stay easy to foresee.
        ds.setValue(sale ? QStringLiteral("SaleAmount") : QStringLiteral("BuyAmount"), l.quantity * l.price);
        ds.setValue(QStringLiteral("TaxAmount"), 0.0);
        ds.setValue(QStringLiteral("Amount"), l.quantity * l.price);
        if (sale) {
            // The goods' CostPrice from the master data, written out here: 3 pieces of G2 give a
            // CKAmount of 60.
            const double cost = l.goodsNo == QLatin1String("G2") ? 20 : 10;
            ds.setValue(QStringLiteral("CKPrice"), cost);
            ds.setValue(QStringLiteral("CKAmount"), cost * l.quantity);
        }
        ds.post();
        appendCells(d, serial, l.cells);
    }
    // The paid amount is the full total, so nothing stays owing. The header was posted before the
    // lines were added, so this edit needs the second post below.
    if (!modes && mode >= 2) {
        setIf(h, QStringLiteral("PatchAmount"), total);
        setIf(h, QStringLiteral("ThisPayAmount"), total);
    }
    h.post();
}

// Saves without approving and returns the number. A null connection means the fixture's own;
// passing another stores the document as a second workstation would.
QString DocumentTest::saveDocument(const DocumentKind &kind, int mode, const QList<TestLine> &lines, double preAmount, Connection *on)
{
    Document d(session(on ? *on : *conn), kind);
    fill(d, mode, lines, preAmount);
    d.save();
    return d.number();
}

// Starts each check from a document that is otherwise complete and spoils one field, so the
// message can come only from that field. The last case has no lines and expects its own message.
void DocumentTest::expectSaveRefusals(const DocumentKind &kind, const QList<SaveCheck> &checks, const QString &noLines)
{
    for (const SaveCheck &k : checks) {
        SCOPED_TRACE(k.field);
        Document d(session(), kind);
        fill(d, 0, kLines);
        // Cleared before the checked field is set, so that a check on RePayType itself still gets
        // its value.
        d.header().setValue(0, QStringLiteral("RePayType"), QVariant());
        d.header().setValue(0, QLatin1String(k.field), k.value);
        EXPECT_EQ(tavro::test::thrownBy([&] { d.save(); }).text(), QString::fromUtf8(k.message));
    }
    Document empty(session(), kind);
    fill(empty, 0, {});
    EXPECT_EQ(tavro::test::thrownBy([&] { empty.save(); }).text(), noLines);
}

// Reads a column of the one client or the one supplier in the master data, whichever the kind
// deals with.
double DocumentTest::partner(const DocumentKind &kind, const QString &column)
{
    return kind.side == DocumentKind::Side::Sale ? num(QStringLiteral("SELECT %1 FROM JBClient WHERE ClientNo='CL1'").arg(column))
                                                 : supplier(column);
}

// Asks the shipped module SQL instead of a query of its own, so the test sees what the program
// would show as owing. No row for the document counts as 0.
double DocumentTest::arrears(const DocumentKind &kind, const QString &orderNo)
{
    const bool sale = kind.side == DocumentKind::Side::Sale;
    const QString key = sale ? QStringLiteral("SqlQryClientQKTotal") : QStringLiteral("SqlQrySupplierTotal");
    for (const db::ModuleSql &m : db::shippedModules()) {
        if (m.dataNo != key)
            continue;
        // The shipped text holds a placeholder for the condition, which is replaced in a copy; the
        // number itself is bound as a parameter.
        const Dataset d = conn->query(QString(m.sql).replace(QLatin1String("%s"), QLatin1String("OrderNo=?")), Params{orderNo});
        return d.isEmpty() ? 0 : d.value(0, sale ? QStringLiteral("QKAmount") : QStringLiteral("FKAmount")).toDouble();
    }
    ADD_FAILURE() << "no shipped module " << key.toStdString();
    return 0;
}

// A null result reads as 0, so a test that must tell null from 0 needs another query.
double DocumentTest::num(const QString &sql, const Params &params)
{
    return conn->scalar(sql, params).toDouble();
}

QString DocumentTest::text(const QString &sql, const Params &params)
{
    return conn->scalar(sql, params).toString();
}

double DocumentTest::stock(const QString &goods, const QString &store)
{
    return num(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo=? AND StoreNo=?"), Params{goods, store});
}

double DocumentTest::cellStock(const QString &goods, const QString &color, const QString &size, const QString &store)
{
    return num(QStringLiteral("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo=? AND StoreNo=? AND ColorNo=? AND SizeNo=?"),
               Params{goods, store, color, size});
}

// The column name is put into the SQL text, since a parameter can stand for a value but not for a
// name.
double DocumentTest::supplier(const QString &column)
{
    return num(QStringLiteral("SELECT %1 FROM JBSupplier WHERE SupplierNo='SP1'").arg(column));
}

double DocumentTest::account()
{
    return num(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='AC1'"));
}

// Saves a payment or receipt that settles the given documents, each with its amount. The header
// amount is independent of the sum of the lines, so a test can pay more or less than it settles.
QString DocumentTest::savedMoney(const DocumentKind &kind, int payType, double amount, const QString &account,
                                const QList<QPair<QString, double>> &collated)
{
    const bool sale = kind.side == DocumentKind::Side::Sale;
    Document d(session(), kind);
    d.newDocument();
    Dataset &h = d.header();
    h.setValue(sale ? QStringLiteral("ClientNo") : QStringLiteral("SupplierNo"), sale ? QStringLiteral("CL1") : QStringLiteral("SP1"));
    h.setValue(QStringLiteral("PayType"), payType);
    // An empty account is stored as null, which lets a test save money documents without an
    // account.
    h.setValue(QStringLiteral("RePayType"), account.isEmpty() ? QVariant() : QVariant(account));
    h.setValue(QStringLiteral("Amount"), amount);
    h.post();
    int serial = 0;
    for (const auto &[no, value] : collated) {
        Dataset &l = d.lines();
        l.append();
        l.setValue(QStringLiteral("SerialNo"), ++serial);
        l.setValue(QStringLiteral("PayOrderNo"), no);
        l.setValue(QStringLiteral("TableType"), 1);
        l.setValue(QStringLiteral("NowCollated"), value);
        l.setValue(QStringLiteral("Adjust"), 0.0);
        l.setValue(QStringLiteral("Amount"), value);
        l.post();
    }
    d.save();
    return d.number();
}

// Approves through a second Document that loads the saved rows, so the approval works from what
// was stored and not from values left in memory.
QString DocumentTest::approvedMoney(const DocumentKind &kind, int payType, double amount, const QString &account,
                                   const QList<QPair<QString, double>> &collated)
{
    Document d(session(), kind);
    d.load(savedMoney(kind, payType, amount, account, collated));
    d.approve();
    return d.number();
}

// Fills a delivery or receipt from an existing document and saves it unapproved. Type 1 takes over
// an order, other types a return; the kind's side chooses between the sales and the purchase
// function.
QString DocumentTest::takeOver(const DocumentKind &kind, const QString &source, int type, const std::function<void(Document &)> &edit)
{
    const bool sale = kind.side == DocumentKind::Side::Sale;
    Document d(session(), kind);
    d.newDocument();
    const bool filled = type == 1 ? (sale ? FillDeliveryFromOrder(d, source) : FillFromSourceOrder(d, source))
                                  : (sale ? FillDeliveryFromReturn(d, source) : FillFromReturnOrder(d, source));
    // An EXPECT and not an ASSERT, because an ASSERT can be used only in functions that return
    // nothing.
    EXPECT_TRUE(filled) << source.toStdString();
    d.header().setValue(0, QStringLiteral("InOutTypeNo"), type);
    // The edit runs after the fill and after the type is set, so a test can override both before
    // saving.
    if (edit)
        edit(d);
    d.save();
    return d.number();
}

// The three cells of G1 add up to its 300 pieces, so goods and cell stock agree. G2 is kept
// without colours and sizes and so has no cells. The price is 0 because approveStockLines takes
// the cost from the goods.
void DocumentTest::stockUp()
{
    openingStock({{QStringLiteral("G1"), 300, 0, {{QStringLiteral("C1/Z1"), 100}, {QStringLiteral("C1/Z2"), 100}, {QStringLiteral("C2/Z2"), 100}}},
                  {QStringLiteral("G2"), 100, 0, {}}});
}

void DocumentTest::openingStock(const QList<TestLine> &lines, const QString &store)
{
    approveStockLines(openingStockKind(), lines, store);
}

void DocumentTest::loseStock(const QList<TestLine> &lines, const QString &store)
{
    approveStockLines(lossKind(), lines, store);
}

// Saves and approves in one go a stock document valued at cost: 300 pieces of G1 at 10 give a
// CKAmount of 3000. The price in the test line is ignored.
void DocumentTest::approveStockLines(const DocumentKind &kind, const QList<TestLine> &lines, const QString &store)
{
    Document d(session(), kind);
    d.newDocument();
    d.header().setValue(QStringLiteral("StoreNo"), store);
    d.header().post();
    int serial = 0;
    for (const TestLine &l : lines) {
        const double cost = num(QStringLiteral("SELECT COALESCE(CostPrice,0) FROM JBGoods WHERE GoodsNo=?"), {l.goodsNo});
        Dataset &ds = d.lines();
        ds.append();
        ds.setValue(QStringLiteral("SerialNo"), ++serial);
        ds.setValue(QStringLiteral("GoodsNo"), l.goodsNo);
        ds.setValue(QStringLiteral("Quantity"), l.quantity);
        ds.setValue(QStringLiteral("CKPrice"), cost);
        ds.setValue(QStringLiteral("CKAmount"), l.quantity * cost);
        ds.post();
        appendCells(d, serial, l.cells);
    }
    d.save();
    d.approve();
}

// Stock of G1 by store as one text, such as S1:300|S2:20. It has the same form as cellTotals, so a
// test can compare the two directly to see that goods and cell stock agree.
QString DocumentTest::stockTotals()
{
    const Dataset d = conn->query(QStringLiteral("SELECT GoodsNo, StoreNo, Quantity FROM CKCurrStore WHERE GoodsNo='G1' ORDER BY StoreNo"));
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.value(r, 1).toString() + QLatin1Char(':') + QString::number(d.value(r, 2).toDouble());
    return out.join(QLatin1Char('|'));
}

QString DocumentTest::cellTotals()
{
    const Dataset d = conn->query(QStringLiteral("SELECT StoreNo, SUM(Quantity) FROM CKCurrStoreCS WHERE GoodsNo='G1' GROUP BY StoreNo ORDER BY StoreNo"));
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.value(r, 0).toString() + QLatin1Char(':') + QString::number(d.value(r, 1).toDouble());
    return out.join(QLatin1Char('|'));
}

test::DatabaseSnapshot DocumentTest::snapshot(const QStringList &ignoredTables)
{
    return test::DatabaseSnapshot(*conn, ignoredTables);
}

// Runs the action again and again, failing its first statement, then its second and so on, and
// checks that each refused attempt left the tables unchanged. With 12 statements, attempts 1 to 12
// throw and attempt 13 completes. A clean completion returns false; true means that a failed
// statement was absorbed and the action still finished. Either way the action has then been
// carried out once.
bool DocumentTest::failAtEveryStatement(const std::function<void()> &action, const QStringList &ignoredTables)
{
    // Every failed attempt must leave the set as it was, so the state before the first attempt is
    // the state before each of them.
    const test::DatabaseSnapshot before = snapshot(ignoredTables);
    for (int n = 1; n < 400; ++n) {
        const int start = conn->statementCount();
        conn->failStatementAt(n);
        try {
            action();
            // Disarmed before the comparison, which runs statements of its own on this connection.
            conn->failStatementAt(0);
            // The nth statement ran, so it failed: the action went on past it without a word.
            if (conn->statementCount() - start < n)
                return false;
            EXPECT_FALSE(test::sameRows(before, *conn)) << "failure at statement " << n << " absorbed and nothing stored";
            return true;
        } catch (const UserError &e) {
            conn->failStatementAt(0);
            // Close to the limit the error text is reported as well, so that an action which never
            // succeeds shows why.
            if (n > 395)
                ADD_FAILURE() << e.text().toStdString();
            EXPECT_TRUE(test::sameRows(before, *conn)) << "failure at statement " << n;
            // After a failed check the rows may no longer match the snapshot, and further attempts
            // would only repeat the same report.
            if (::testing::Test::HasFailure())
                return false;
        }
    }
    ADD_FAILURE() << "the action never succeeded";
    return false;
}

// Takes a saved, unapproved document through approval, un-approval and, where the kind allows it,
// red reversal, failing each at every statement. It relies on failAtEveryStatement ending with the
// action done, so each step starts where the last one left off.
void DocumentTest::failEveryAction(documents::Document &d, const QString &no)
{
    d.load(no);
    failAtEveryStatement([&] { d.approve(); });
    // Loaded again so that the flag is read from the database and not from what the failed
    // attempts left in memory.
    d.load(no);
    ASSERT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 1);
    failAtEveryStatement([&] { d.unapprove(); });
    d.load(no);
    ASSERT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 0);
    if (d.kind().canRed) {
        // The un-approval above left the document open, and only an approved one can be reversed.
        d.approve();
        failAtEveryStatement([&] { d.redReverse(); });
    }
}

std::optional<DbError> DocumentTest::raceWorkstations(const std::function<void()> &mine, const std::function<void(Connection &)> &other)
{
    return tavro::test::EngineTest::raceWorkstations(*conn, mine, other);
}

// Lets two connections load the same document and perform the same action on it. Returns the text
// of the error raised, or an empty string when there was none, so a test can name the refusal it
// expects.
QString DocumentTest::raceOnDocument(const documents::DocumentKind &kind, const QString &no, const std::function<void(documents::Document &)> &action)
{
    documents::Document mine(session(), kind);
    const auto raised = raceWorkstations(
        [&] {
            mine.load(no);
            action(mine);
        },
        [&](Connection &c) {
            // The second workstation has its own session and its own Document on connection c;
            // sharing either one would hide the conflict between the two.
            documents::Document d(session(c), kind);
            d.load(no);
            action(d);
        });
    return raised ? raised->text() : QString();
}

} // namespace tavro::doctest
