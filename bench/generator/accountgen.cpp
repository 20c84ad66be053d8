#include "accountgen.h"

#include "tavro/documents/document.h"

namespace tavro::bench {

namespace {

QString key(const char *prefix, int i, int width)
{
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
}

void fill(Connection &c, const QString &sql, int count, const std::function<Params(int)> &row)
{
    Connection::Statement st(c, sql);
    for (int i = 1; i <= count; ++i)
        st.exec(row(i));
}

} // namespace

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

void generateMasterData(Connection &c, const GenerationSize &size)
{
    Transaction t(c);
    fill(c, QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?, ?, ?)"), size.colors,
         [](int i) { return Params{colorNo(i), key("", i, 2), QStringLiteral("颜色%1").arg(i)}; });
    fill(c, QStringLiteral("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES (?, ?, ?)"), size.sizes,
         [](int i) { return Params{sizeNo(i), key("", i, 2), QStringLiteral("尺码%1").arg(i)}; });
    fill(c, QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, BRefPrice, SRefPrice, CSOptions) VALUES (?, ?, ?, ?, ?, ?, 3)"),
         size.goods, [](int i) {
             const double cost = 20 + i % 80;
             return Params{goodsNo(i), key("HP", i, 6), QStringLiteral("商品%1").arg(i), cost, cost, cost * 2};
         });
    fill(c, QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES (?, ?, ?)"), size.stores,
         [](int i) { return Params{storeNo(i), key("", i, 3), QStringLiteral("仓库%1").arg(i)}; });
    fill(c, QStringLiteral("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName) VALUES (?, ?, ?)"), size.suppliers,
         [](int i) { return Params{supplierNo(i), key("", i, 4), QStringLiteral("供应商%1").arg(i)}; });
    fill(c, QStringLiteral("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName) VALUES (?, ?, ?)"), 2,
         [](int i) { return Params{accountNo(i), key("", i, 2), QStringLiteral("帐户%1").arg(i)}; });
    t.commit();
}

QString generatePurchaseOrder(const documents::Session &s, int mode, int firstGoods, int lines, int colors, int sizes, int supplier, int store)
{
    documents::Document d(s, documents::purchaseOrderKind());
    d.newDocument();
    Dataset &h = d.header();
    h.setValue(QStringLiteral("SupplierNo"), supplierNo(supplier));
    h.setValue(QStringLiteral("StoreNo"), storeNo(store));
    h.setValue(QStringLiteral("SettleTypeFlag"), mode);
    h.setValue(QStringLiteral("PreAmount"), 100.0);
    h.setValue(QStringLiteral("RePayType"), accountNo(1));
    h.post();
    Dataset &ls = d.lines();
    Dataset &cs = d.colorSize();
    for (int l = 1; l <= lines; ++l) {
        double qty = 0;
        for (int ci = 1; ci <= colors; ++ci) {
            for (int si = 1; si <= sizes; ++si) {
                const double q = 1 + (l + ci + si) % 3;
                qty += q;
                cs.append();
                cs.setValue(QStringLiteral("SerialNo"), l);
                cs.setValue(QStringLiteral("ColorNo"), colorNo(ci));
                cs.setValue(QStringLiteral("SizeNo"), sizeNo(si));
                cs.setValue(QStringLiteral("Quantity"), q);
                cs.post();
            }
        }
        const double price = 30 + l % 50;
        ls.append();
        ls.setValue(QStringLiteral("SerialNo"), l);
        ls.setValue(QStringLiteral("GoodsNo"), goodsNo(firstGoods + l - 1));
        ls.setValue(QStringLiteral("Quantity"), qty);
        ls.setValue(QStringLiteral("OrigPrice"), price);
        ls.setValue(QStringLiteral("Price"), price);
        ls.setValue(QStringLiteral("BuyAmount"), qty * price);
        ls.setValue(QStringLiteral("TaxAmount"), 0.0);
        ls.setValue(QStringLiteral("Amount"), qty * price);
        ls.post();
    }
    d.save();
    return d.number();
}

void generateAccountSet(const documents::Session &s, const GenerationSize &size)
{
    generateMasterData(s.db(), size);
    const int span = qMax(1, size.goods - size.linesPerOrder + 1);
    for (int o = 0; o < size.orders; ++o) {
        const QString no = generatePurchaseOrder(s, o % 4, 1 + (o * 7) % span, qMin(size.linesPerOrder, size.goods), size.colors, size.sizes,
                                                 1 + o % size.suppliers, 1 + o % size.stores);
        documents::Document d(s, documents::purchaseOrderKind());
        d.load(no);
        d.approve();
    }
}

} // namespace tavro::bench
