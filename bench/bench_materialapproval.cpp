// Approving and un-approving a material return of 200 and of 2,000 lines naming a processing order's lines, and
// a take of such lines while returns stand, through the document engine (with its refusals: what
// each order line and the workshop still hold) and through hand-written set-based SQL doing the
// same writes (stock by goods and generic cell, the order lines' taken quantities, the stamp),
// alternately in one run, on each engine. Prints the median times of the rounds and their ratios.
#include "approvalbench.h"
#include "generator/accountgen.h"

#include "tavro/documents/document.h"
#include "tavro/documents/productionkinds.h"

using namespace tavro;
using namespace tavro::bench;

namespace {

constexpr int kMaterials = 4000; // each round's orders name as many as they have lines, in turn

QString materialNo(int i)
{
    return QStringLiteral("M%1").arg(i, 6, 10, QLatin1Char('0'));
}

// The workshop, the product and kMaterials materials kept without colours and sizes, each with
// ample stock in the first store.
void fillMaterials(Connection &c)
{
    Transaction t(c);
    c.exec(QStringLiteral("INSERT INTO JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) VALUES ('BM1', '01', '车间')"));
    c.exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions, CombineFlag) VALUES ('BMP', 'BMP', '成品', 0, 0, 1)"));
    Connection::Statement goods(c, QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions) VALUES (?, ?, ?, 5, 0)"));
    Connection::Statement stock(c, QStringLiteral("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, CostPrice, Amount) VALUES (?, ?, 1000000, 5, 5000000)"));
    Connection::Statement cell(c, QStringLiteral("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES (?, ?, '001', '001', 1000000)"));
    for (int i = 1; i <= kMaterials; ++i) {
        goods.exec(Params{materialNo(i), materialNo(i), QStringLiteral("物料%1").arg(i)});
        stock.exec(Params{materialNo(i), storeNo(1)});
        cell.exec(Params{materialNo(i), storeNo(1)});
    }
    t.commit();
}

// An approved processing order of the workshop with the given material lines from material first on.
QString approvedOrder(const documents::Session &s, int first, int lines)
{
    documents::Document d(s, documents::manuOrderKind());
    d.newDocument();
    Dataset &h = d.header();
    h.setValue(QStringLiteral("DepartmentNo"), QStringLiteral("BM1"));
    h.setValue(QStringLiteral("GoodsNo"), QStringLiteral("BMP"));
    h.setValue(QStringLiteral("Quantity"), 1.0);
    h.setValue(QStringLiteral("BeginDate"), QDateTime(QDate(2026, 12, 1), QTime()));
    h.setValue(QStringLiteral("EndDate"), QDateTime(QDate(2026, 12, 20), QTime()));
    for (int l = 0; l < lines; ++l) {
        d.lines().append();
        d.lines().setValue(QStringLiteral("SerialNo"), l + 1);
        d.lines().setValue(QStringLiteral("GoodsNo"), materialNo(first + l));
        d.lines().setValue(QStringLiteral("CKPrice"), 5.0);
        d.lines().setValue(QStringLiteral("Quantity"), 10.0);
        d.lines().post();
    }
    d.save();
    d.approve();
    return d.number();
}

// A saved take or return of q of every line of the order, from or into the first store.
QString savedMaterial(const documents::Session &s, const documents::DocumentKind &kind, const QString &order, double q)
{
    documents::Document d(s, kind);
    d.newDocument();
    d.header().setValue(QStringLiteral("StoreNo"), storeNo(1));
    d.header().setValue(QStringLiteral("DepartmentNo"), QStringLiteral("BM1"));
    const Dataset m = documents::ManuOrderMaterialLines(s.db(), order, false);
    for (int r = 0; r < m.rowCount(); ++r) {
        Dataset &l = d.lines();
        l.append();
        l.setValue(QStringLiteral("SerialNo"), r + 1);
        l.setValue(QStringLiteral("GoodsNo"), m.value(r, QStringLiteral("GoodsNo")));
        l.setValue(QStringLiteral("Quantity"), q);
        l.setValue(QStringLiteral("CKPrice"), 5.0);
        l.setValue(QStringLiteral("CKAmount"), 5 * q);
        l.setValue(QStringLiteral("RelatedOrderNo"), order);
        l.setValue(QStringLiteral("OrderSerialNo"), m.value(r, QStringLiteral("SerialNo")));
        l.post();
    }
    d.save();
    return d.number();
}

QString approvedMaterial(const documents::Session &s, const documents::DocumentKind &kind, const QString &order, double q)
{
    documents::Document d(s, kind);
    d.load(savedMaterial(s, kind, order, q));
    d.approve();
    return d.number();
}

// The material document no of table (SCTakeMaterial: out of the store, into the taken quantities;
// SCReturnMaterial: the opposite) approved (sign 1) or un-approved (-1) by hand.
void handMaterial(Connection &c, const QString &table, const QString &no, int sign)
{
    Transaction t(c);
    const NamedParams np{{QStringLiteral("r"), no}};
    const bool take = table == QLatin1String("SCTakeMaterial");
    const QString taken = sign * (take ? 1 : -1) > 0 ? QStringLiteral("+") : QStringLiteral("-");
    const QString stock = sign * (take ? -1 : 1) > 0 ? QStringLiteral("+") : QStringLiteral("-");
    c.exec(QStringLiteral("UPDATE SCManuOrderDetail SET TakeQuantity=COALESCE(TakeQuantity,0)%1x.Q FROM (SELECT RelatedOrderNo, OrderSerialNo, "
                          "SUM(Quantity) AS Q FROM %2Detail WHERE OrderNo=:r GROUP BY RelatedOrderNo, OrderSerialNo) x "
                          "WHERE SCManuOrderDetail.OrderNo=x.RelatedOrderNo AND SCManuOrderDetail.SerialNo=x.OrderSerialNo")
               .arg(taken, table),
           np);
    const QString byGoods = QStringLiteral("(SELECT h.StoreNo, d.GoodsNo, SUM(d.Quantity) AS Q FROM %1Detail d JOIN %1 h ON h.OrderNo=d.OrderNo "
                                           "WHERE d.OrderNo=:r GROUP BY h.StoreNo, d.GoodsNo) x")
                                .arg(table);
    c.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=CKCurrStoreCS.Quantity%1x.Q FROM %2 WHERE CKCurrStoreCS.StoreNo=x.StoreNo "
                          "AND CKCurrStoreCS.GoodsNo=x.GoodsNo AND CKCurrStoreCS.ColorNo='001' AND CKCurrStoreCS.SizeNo='001'")
               .arg(stock, byGoods),
           np);
    c.exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=CKCurrStore.Quantity%1x.Q, Amount=(CKCurrStore.Quantity%1x.Q)*CKCurrStore.CostPrice "
                          "FROM %2 WHERE CKCurrStore.StoreNo=x.StoreNo AND CKCurrStore.GoodsNo=x.GoodsNo")
               .arg(stock, byGoods),
           np);
    c.exec(sign > 0 ? QStringLiteral("UPDATE %1 SET CheckFlag=1, CheckMan='x', CheckDate=GetDate() WHERE OrderNo=:r").arg(table)
                    : QStringLiteral("UPDATE %1 SET CheckFlag=0, CheckMan='', CheckDate=NULL WHERE OrderNo=:r").arg(table),
           np);
    t.commit();
}

// returns: a return of 4 of each line against a take of 10 standing; else a take of 3 of each
// line while a take of 10 and a return of 4 of the same lines stand.
void BM_Material(benchmark::State &state, Engine engine, bool returns, int lines)
{
    Connection c;
    const QString db = openGeneratedSet(c, engine, QStringLiteral("material"), 1, 1);
    fillMaterials(c);
    const documents::Session s = generatorSession(c);
    const documents::DocumentKind &kind = returns ? documents::returnMaterialKind() : documents::takeMaterialKind();
    ApprovalTimes times;
    int round = 0;
    const auto settle = [&] { settleLog(c, engine); };
    for (auto _ : state) {
        const int first = 1 + (round++ % (kMaterials / lines)) * lines;
        const QString a = approvedOrder(s, first, lines), b = approvedOrder(s, first, lines);
        for (const QString &o : {a, b}) {
            approvedMaterial(s, documents::takeMaterialKind(), o, 10);
            if (!returns)
                approvedMaterial(s, documents::returnMaterialKind(), o, 4);
        }
        const QString mine = savedMaterial(s, kind, a, returns ? 4 : 3), byHand = savedMaterial(s, kind, b, returns ? 4 : 3);
        documents::Document d(s, kind);
        d.load(mine);
        times.timeRound(
            state, settle, [&] { d.approve(); }, [&] { handMaterial(c, kind.headerTable, byHand, 1); },
            [&] { handMaterial(c, kind.headerTable, byHand, -1); }, [&] { d.unapprove(); });
    }
    times.report(state, engine.name,
                 returns ? QStringLiteral("material return of %1 lines naming a processing order's lines").arg(lines)
                         : QStringLiteral("material take of %1 lines naming a processing order's lines, a take and a return of them standing").arg(lines));
    dropScratchDatabase(c, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const Engine &e : engines()) {
        for (const int lines : {200, 2000}) {
            const std::string size = "/" + std::to_string(lines) + "/";
            registerManual("MaterialReturnApproval" + size + e.name, 30, [e, lines](benchmark::State &state) { BM_Material(state, e, true, lines); });
            registerManual("MaterialTakeApproval" + size + e.name, 30, [e, lines](benchmark::State &state) { BM_Material(state, e, false, lines); });
        }
    }
    return runBenchmarks(argc, argv);
}
