/*
 * Fills an account with made-up goods, stores and suppliers, and with purchase orders that go
 * through the document engine, not straight into the tables. Nothing is random: keys, prices and
 * quantities follow from running numbers, so the same sizes give the same input each time. Master
 * data is written first, since the orders name its rows by keys rebuilt from the number instead of
 * looked up. Orders can also be made on an account that already has data; then the keys are read
 * from it. Either way an order is saved first and then loaded afresh to be approved.
 */
#include "accountgen.h"

#include "tavro/documents/document.h"

namespace tavro::bench {

namespace {

// Pads the number with zeros to the width, so key("G", 7, 6) is G000007 and text order equals
// number order. A number too long for the width is not cut: width 2 turns 123 into 123, and the
// order by text is then lost.
QString key(const char *prefix, int i, int width)
{
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
}

// Prepares the statement once and runs it for 1 to count; a count of 0 inserts nothing. It opens
// no transaction itself, so the caller provides one.
void fill(Connection &c, const QString &sql, int count, const std::function<Params(int)> &row)
{
    Connection::Statement st(c, sql);
    for (int i = 1; i <= count; ++i)
        st.exec(row(i));
}

} // namespace

// These keys are the link between generateMasterData and generatePurchaseOrder: both call the same
// functions with numbers from 1, so a changed prefix or width stays consistent between them.
QString goodsNo(int i) { return key("G", i, 6); }
QString colorNo(int i) { return key("BC", i, 2); }
QString sizeNo(int i) { return key("BS", i, 2); }
QString storeNo(int i) { return key("ST", i, 3); }
QString supplierNo(int i) { return key("SP", i, 4); }
QString accountNo(int i) { return key("AC", i, 2); }

documents::Session generatorSession(Connection &c)
{
    return documents::counterSession(c, QStringLiteral("系统管理员"));
}

// Writes all master data in one transaction, committed after the last insert. Each call starts its
// keys at 1 again.
void generateMasterData(Connection &c, const GenerationSize &size)
{
    Transaction t(c);
    fill(c, QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?, ?, ?)"), size.colors,
         [](int i) { return Params{colorNo(i), key("", i, 2), QStringLiteral("颜色%1").arg(i)}; });
    fill(c, QStringLiteral("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES (?, ?, ?)"), size.sizes,
         [](int i) { return Params{sizeNo(i), key("", i, 2), QStringLiteral("尺码%1").arg(i)}; });
    fill(c, QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, BRefPrice, SRefPrice, CSOptions) VALUES (?, ?, ?, ?, ?, ?, 3)"),
         size.goods, [](int i) {
             // Costs repeat every 80 goods and lie between 20 and 99: goods 85 costs 25 and has a
             // sale price of 50.
             const double cost = 20 + i % 80;
             return Params{goodsNo(i), key("HP", i, 6), QStringLiteral("商品%1").arg(i), cost, cost, cost * 2};
         });
    fill(c, QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES (?, ?, ?)"), size.stores,
         [](int i) { return Params{storeNo(i), key("", i, 3), QStringLiteral("仓库%1").arg(i)}; });
    fill(c, QStringLiteral("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName) VALUES (?, ?, ?)"), size.suppliers,
         [](int i) { return Params{supplierNo(i), key("", i, 4), QStringLiteral("供应商%1").arg(i)}; });
    // Two settlement accounts are always made, whatever the size asked for; generatePurchaseOrder
    // uses the first.
    fill(c, QStringLiteral("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName) VALUES (?, ?, ?)"), 2,
         [](int i) { return Params{accountNo(i), key("", i, 2), QStringLiteral("帐户%1").arg(i)}; });
    t.commit();
}

namespace {

// One line of an order to generate: goods, price, and its colour x size cells.
struct OrderLine {
    QString goodsNo;
    double price = 0;
    QStringList colors, sizes;   // keys of the cells
};

// Saves a purchase order of those lines; each cell holds 1 to 3 pieces. Returns its number.
QString saveOrder(const documents::Session &s, int mode, const QString &supplier, const QString &store, const QString &account,
                  double preAmount, const QList<OrderLine> &lines)
{
    documents::Document d(s, documents::purchaseOrderKind());
    d.newDocument();
    Dataset &h = d.header();
    h.setValue(QStringLiteral("SupplierNo"), supplier);
    h.setValue(QStringLiteral("StoreNo"), store);
    h.setValue(QStringLiteral("SettleTypeFlag"), mode);
    h.setValue(QStringLiteral("PreAmount"), preAmount);
    h.setValue(QStringLiteral("RePayType"), account);
    h.post();
    Dataset &ls = d.lines();
    Dataset &cs = d.colorSize();
    // The line number l starts at 1 and is written as SerialNo to the line and to its cells, which
    // is how the cells find their line.
    for (int l = 1; l <= lines.size(); ++l) {
        const OrderLine &line = lines[l - 1];
        double qty = 0;
        for (int ci = 1; ci <= line.colors.size(); ++ci) {
            for (int si = 1; si <= line.sizes.size(); ++si) {
                const double q = 1 + (l + ci + si) % 3;
                qty += q;
                cs.append();
                cs.setValue(QStringLiteral("SerialNo"), l);
                cs.setValue(QStringLiteral("ColorNo"), line.colors[ci - 1]);
                cs.setValue(QStringLiteral("SizeNo"), line.sizes[si - 1]);
                cs.setValue(QStringLiteral("Quantity"), q);
                cs.post();
            }
        }
        // The line is added after its cells because its quantity is their sum. At a price of 31
        // the 12 pieces above give 372, and with no tax both amounts are the same.
        ls.append();
        ls.setValue(QStringLiteral("SerialNo"), l);
        ls.setValue(QStringLiteral("GoodsNo"), line.goodsNo);
        ls.setValue(QStringLiteral("Quantity"), qty);
        ls.setValue(QStringLiteral("OrigPrice"), line.price);
        ls.setValue(QStringLiteral("Price"), line.price);
        ls.setValue(QStringLiteral("BuyAmount"), qty * line.price);
        ls.setValue(QStringLiteral("TaxAmount"), 0.0);
        ls.setValue(QStringLiteral("Amount"), qty * line.price);
        ls.post();
    }
    d.save();
    return d.number();
}

// Loads the order into a new document, so the approval starts from what was stored and not from
// the object that saved it.
void approveOrder(const documents::Session &s, const QString &number)
{
    documents::Document d(s, documents::purchaseOrderKind());
    d.load(number);
    d.approve();
}

// Returns the first column of the result as text, in the order of the query; no rows give an empty
// list.
QStringList column(Connection &c, const QString &sql, const Params &params = {})
{
    const Dataset rows = c.query(sql, params);
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, 0).toString();
    return out;
}

} // namespace

QString generatePurchaseOrder(const documents::Session &s, int mode, int firstGoods, int lines, int colors, int sizes, int supplier, int store)
{
    QList<OrderLine> rows;
    QStringList cs, ss;
    for (int ci = 1; ci <= colors; ++ci)
        cs << colorNo(ci);
    for (int si = 1; si <= sizes; ++si)
        ss << sizeNo(si);
    for (int l = 1; l <= lines; ++l)
        rows.append({goodsNo(firstGoods + l - 1), double(30 + l % 50), cs, ss});
    return saveOrder(s, mode, supplierNo(supplier), storeNo(store), accountNo(1), 100.0, rows);
}

QStringList generateOrdersOnExistingData(const documents::Session &s, int orders, int lines, const std::function<void()> &afterEach)
{
    Connection &c = s.db();
    const QStringList suppliers = column(c, QStringLiteral("SELECT SupplierNo FROM JBSupplier WHERE COALESCE(StopFlag,0)=0 ORDER BY SupplierNo"));
    const QStringList stores = column(c, QStringLiteral("SELECT StoreNo FROM JBStore WHERE COALESCE(StopFlag,0)=0 ORDER BY StoreNo"));
    const QStringList accounts = column(c, QStringLiteral("SELECT AccSubjectNo FROM JBAccountDetail ORDER BY AccSubjectNo"));
    const Dataset goods = c.query(QStringLiteral("SELECT GoodsNo, BRefPrice, CSOptions, CGroupNo, SGroupNo FROM JBGoods "
                                                 "WHERE COALESCE(StopFlag,0)=0 ORDER BY GoodsNo"));
    // Checked before the first order is written. The code below takes remainders by the sizes of
    // these lists and the first account, so none may be empty.
    if (suppliers.isEmpty() || stores.isEmpty() || accounts.isEmpty() || goods.isEmpty())
        throw DbError(QStringLiteral("帐套中没有可用的供应商、仓库、结算帐户或商品，不能生成单据。"));
    // Goods without colours and sizes keep the generic colour and size.
    const QStringList generic = {QStringLiteral("001")};
    QList<OrderLine> all;
    for (int g = 0; g < goods.rowCount(); ++g) {
        OrderLine line;
        line.goodsNo = goods.value(g, QStringLiteral("GoodsNo")).toString();
        // A missing or zero price becomes 1, so that no line ends up with an amount of 0.
        line.price = qMax(1.0, goods.value(g, QStringLiteral("BRefPrice")).toDouble());
        if (goods.value(g, QStringLiteral("CSOptions")).toInt() > 0) {
            // The limits of 2 colours and 3 sizes keep a line to at most 6 cells, however large
            // the groups are.
            line.colors = column(c, QStringLiteral("SELECT ColorNo FROM JBCGroupDetail WHERE CGroupNo=? ORDER BY ColorNo LIMIT 2"),
                                 Params{goods.value(g, QStringLiteral("CGroupNo")).toString()});
            line.sizes = column(c, QStringLiteral("SELECT SizeNo FROM JBSGroupDetail WHERE SGroupNo=? ORDER BY SizeNo LIMIT 3"),
                                Params{goods.value(g, QStringLiteral("SGroupNo")).toString()});
        }
        // One empty list is enough to replace both: a goods with colours but no sizes would
        // otherwise have no cells and a quantity of 0.
        if (line.colors.isEmpty() || line.sizes.isEmpty())
            line.colors = line.sizes = generic;
        all.append(line);
    }
    QStringList numbers;
    for (int o = 0; o < orders; ++o) {
        QList<OrderLine> rows;
        // Orders walk through the goods in turn and wrap at the end: with 5 goods and 3 lines they
        // take 0 1 2, then 3 4 0, then 1 2 3. The qMin keeps a goods from appearing twice in one
        // order.
        for (int l = 0; l < qMin(lines, int(all.size())); ++l)
            rows.append(all[(o * lines + l) % all.size()]);
        const QString no = saveOrder(s, o % 4, suppliers[o % suppliers.size()], stores[o % stores.size()], accounts.first(), 500.0, rows);
        approveOrder(s, no);
        numbers << no;
        // The callback may be left empty, and calling an empty std::function would throw. It runs
        // once the order is approved.
        if (afterEach)
            afterEach();
    }
    return numbers;
}

void generateAccountSet(const documents::Session &s, const GenerationSize &size)
{
    generateMasterData(s.db(), size);
    // The number of first goods from which a full order still fits: 100 goods and 10 lines give
    // 91, so the last start, 91, ends at goods 100. With fewer goods than lines it is 1, and the
    // line count is cut to the goods there are.
    const int span = qMax(1, size.goods - size.linesPerOrder + 1);
    for (int o = 0; o < size.orders; ++o) {
        // Supplier and store are picked by remainder, so both sizes must be at least 1 once any
        // order is asked for.
        approveOrder(s, generatePurchaseOrder(s, o % 4, 1 + (o * 7) % span, qMin(size.linesPerOrder, size.goods), size.colors,
                                              size.sizes, 1 + o % size.suppliers, 1 + o % size.stores));
    }
}

} // namespace tavro::bench
