#include "randomactions.h"

#include "tavro/documents/finance.h"
#include "tavro/documents/purchasing.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/documents/returntakeover.h"
#include "tavro/documents/salestakeover.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/test/booksbalance.h"

#include "postest.h"
#include "tavro/database/accountdb.h"
#include "tavro/pos/cardissue.h"
#include "tavro/pos/download.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/sale.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/shift.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/retail/retailclose.h"
#include "tavro/services/retail.h"

#include <QDir>
#include <QUuid>

#include <QDate>
#include <algorithm>
#include <array>
#include <iostream>

namespace tavro::randomtest {

using namespace documents;

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// A line drawn for a new document: goods, price and its quantity per colour x size cell (the
// generic cell 001/001 for goods kept without them, as the document windows add it).
struct DrawLine {
    const char *goods;
    double price;
    QList<QPair<const char *, double>> cells;
};

// The three line sets a variant chooses among.
const QList<DrawLine> &lineSet(int n)
{
    static const QList<DrawLine> sets[3] = {
        {{"G1", 12, {{"C1/Z1", 2}, {"C1/Z2", 3}}}, {"G2", 30, {{"001/001", 2}}}},
        {{"G1", 15, {{"C2/Z2", 4}}}},
        {{"G2", 25, {{"001/001", 3}}}},
    };
    return sets[n % 3];
}

bool sale(K k)
{
    switch (k) {
    case K::SalesOrder: case K::Delivery: case K::SalesReturn: case K::CustomerReceipt: case K::SalesExpense:
        return true;
    default:
        return false;
    }
}

const DocumentKind *kindOf(K k)
{
    switch (k) {
    case K::PurchaseOrder: return &purchaseOrderKind();
    case K::SalesOrder: return &salesOrderKind();
    case K::Receipt: return &warehousePurchaseKind();
    case K::Delivery: return &salesDeliveryKind();
    case K::PurchaseReturn: return &purchaseReturnKind();
    case K::SalesReturn: return &salesReturnKind();
    case K::SupplierPayment: return &supplierPaymentKind();
    case K::CustomerReceipt: return &customerReceiptKind();
    case K::PurchaseExpense: return &purchaseExpenseKind();
    case K::SalesExpense: return &salesExpenseKind();
    case K::OtherExpense: return &otherExpenseKind();
    case K::OtherIncome: return &otherIncomeKind();
    case K::Bank: return &bankTransferKind();
    case K::OpeningStock: return &openingStockKind();
    case K::Transfer: return &transferKind();
    case K::OtherInOut: return &otherInOutKind();
    case K::Loss: return &lossKind();
    case K::Assembly: return &assemblyKind();
    case K::Disassembly: return &disassemblyKind();
    case K::StockCheck: return &stockCheckKind();
    case K::WholeCheck: return &wholeCheckKind();
    case K::CountEntry: return &countEntryKind();
    case K::CostAdjustment: return &costAdjustmentKind();
    case K::Promotion: return &promotionKind();
    default: return nullptr;
    }
}

void set(Dataset &ds, const char *field, const QVariant &v)
{
    if (ds.hasField(QLatin1String(field)))
        ds.setValue(QLatin1String(field), v);
}

// Sets one row's quantity and its value columns from its price.
void setQuantity(Dataset &lines, int row, double q)
{
    lines.setValue(row, QStringLiteral("Quantity"), q);
    const double price = lines.value(row, QStringLiteral("Price")).toDouble();
    for (const char *f : {"Amount", "BuyAmount", "SaleAmount"})
        if (lines.hasField(QLatin1String(f)))
            lines.setValue(row, QLatin1String(f), q * price);
    if (lines.hasField(QStringLiteral("CKAmount")))
        lines.setValue(row, QStringLiteral("CKAmount"), q * lines.value(row, QStringLiteral("CKPrice")).toDouble());
}

// A taken-over document's quantities: whole (as proposed), partial (half of each cell and line,
// rounded down) or beyond (one more on the first line and its first cell).
void scaleTakeOver(Document &d, int how)
{
    Dataset &lines = d.lines();
    Dataset &cs = d.colorSize();
    for (int r = 0; r < lines.rowCount(); ++r) {
        const int serial = lines.value(r, QStringLiteral("SerialNo")).toInt();
        double sum = 0;
        bool cells = false, first = true;
        for (int c = 0; c < cs.rowCount(); ++c) {
            if (cs.value(c, QStringLiteral("SerialNo")).toInt() != serial)
                continue;
            cells = true;
            double q = cs.value(c, QStringLiteral("Quantity")).toDouble();
            if (how == 1)
                q = std::floor(q / 2);
            else if (how == 2 && r == 0 && first)
                q += 1;
            first = false;
            cs.setValue(c, QStringLiteral("Quantity"), q);
            sum += q;
        }
        if (!cells) {
            sum = lines.value(r, QStringLiteral("Quantity")).toDouble();
            if (how == 1)
                sum = std::floor(sum / 2);
            else if (how == 2 && r == 0)
                sum += 1;
        }
        setQuantity(lines, r, sum);
    }
}

double linesAmount(const Dataset &lines)
{
    double total = 0;
    for (int r = 0; r < lines.rowCount(); ++r)
        total += lines.value(r, QStringLiteral("Amount")).toDouble();
    return total;
}

// A warehouse document settled with money at approval ("结款"): the whole amount, less the
// order's prepayment it carries.
void settleWithMoney(Document &d, const QString &account)
{
    Dataset &h = d.header();
    const double total = linesAmount(d.lines());
    h.setValue(0, QStringLiteral("CollateType"), 1);
    h.setValue(0, QStringLiteral("RePayType"), account);
    h.setValue(0, QStringLiteral("PatchAmount"), total - h.value(0, QStringLiteral("OrderPreAmt")).toDouble());
    h.setValue(0, QStringLiteral("ThisPayAmount"), total);
    h.setValue(0, QStringLiteral("ThisAdjAmount"), 0.0);
}

// Appends a drawn line's colour x size cells (a count finds each as entered) and returns the line's
// quantity.
double addDrawnCells(Dataset &cs, int serial, const QList<QPair<const char *, double>> &cells)
{
    double q = 0;
    for (const auto &[cell, n] : cells) {
        q += n;
        cs.append();
        cs.setValue(QStringLiteral("SerialNo"), serial);
        cs.setValue(QStringLiteral("ColorNo"), QString::fromLatin1(cell).section(QLatin1Char('/'), 0, 0));
        cs.setValue(QStringLiteral("SizeNo"), QString::fromLatin1(cell).section(QLatin1Char('/'), 1, 1));
        cs.setValue(QStringLiteral("Quantity"), n);
        set(cs, "AccountQuantity", 0.0);
        set(cs, "RealQuantity", n);
        cs.post();
    }
    return q;
}

} // namespace

const char *name(V v)
{
    static const char *const names[] = {"New", "Edit", "TakeOver", "ReturnOf", "Collate", "Approve", "Unapprove", "Red", "Delete", "DayClose"};
    return names[int(v)];
}

const char *name(K k)
{
    static const char *const names[] = {
        "PurchaseOrder", "SalesOrder", "Receipt", "Delivery", "PurchaseReturn", "SalesReturn", "SupplierPayment", "CustomerReceipt",
        "PurchaseExpense", "SalesExpense", "OtherExpense", "OtherIncome", "Bank", "OpeningStock", "Transfer", "OtherInOut", "Loss",
        "Assembly", "Disassembly", "StockCheck", "WholeCheck", "CountEntry", "CostAdjustment", "Promotion", "Card", "TopUp", "TillSale"};
    return names[int(k)];
}

std::string code(const Action &a)
{
    return std::string("{V::") + name(a.verb) + ", K::" + name(a.kind) + ", " + std::to_string(a.pick) + ", " + std::to_string(a.variant) + "}";
}

void RandomActions::SetUp()
{
    DocumentTest::SetUp();
    if (IsSkipped())
        return;
    buildSet();
}

void RandomActions::TearDown()
{
    // Each step was checked as it went; a failing run leaves its books as they broke.
    booksNeedNotBalance("every accepted action was checked");
    closeTill();
    DocumentTest::TearDown();
}

void RandomActions::restart()
{
    closeTill();
    EngineTest::TearDown();
    log.clear();
    DocumentTest::SetUp();
    buildSet();
}

Session RandomActions::user()
{
    Session s = session();
    s.minusStorage = m_negativeStock;
    return s;
}

void RandomActions::buildSet()
{
    // Master data as the operator enters it: a second store, supplier and client, opening
    // balances and money, the in/out types and a kit of one G1 and two G2.
    conn->execBatch(QStringLiteral(
        "INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S2', '02', '门店');"
        "INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName) VALUES ('SP2', '02', '供应商乙');"
        "INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES ('CL2', 'KH02', '客户乙');"
        "UPDATE JBSupplier SET PreAmount=100, NeedPay=100 WHERE SupplierNo='SP1';"
        "UPDATE JBSupplier SET PreAmount=40, NeedPay=40 WHERE SupplierNo='SP2';"
        "UPDATE JBClient SET PreAmount=80, NeedRecive=80 WHERE ClientNo='CL1';"
        "UPDATE JBClient SET PreAmount=25, NeedRecive=25 WHERE ClientNo='CL2';"
        "UPDATE JBAccountDetail SET BeginAmount=1000, Amount=1000 WHERE AccSubjectNo='AC1';"
        "UPDATE JBAccountDetail SET BeginAmount=500, Amount=500 WHERE AccSubjectNo='AC2';"
        "INSERT INTO JBSTInOutType (STInOutTypeNo, Name, InOutFlag) VALUES (1, '赠品入库', 0);"
        "INSERT INTO JBSTInOutType (STInOutTypeNo, Name, InOutFlag) VALUES (2, '样品出库', 1);"
        "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions, CombineFlag) VALUES ('K1', 'T001', '套装', 50, 3, 1);"
        "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('K1', 'G1', 1);"
        "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('K1', 'G2', 2)"));
    // Opening stock of both stores through its document.
    const struct {
        const char *store;
        QList<DrawLine> lines;
    } opening[] = {
        {"S1", {{"G1", 10, {{"C1/Z1", 10}, {"C1/Z2", 10}, {"C2/Z2", 10}}}, {"G2", 20, {{"001/001", 20}}}, {"K1", 50, {{"C1/Z1", 2}}}}},
        {"S2", {{"G1", 10, {{"C1/Z1", 5}}}, {"G2", 20, {{"001/001", 10}}}}},
    };
    for (const auto &o : opening) {
        Document d(session(), openingStockKind());
        d.newDocument();
        d.header().setValue(0, QStringLiteral("StoreNo"), QLatin1String(o.store));
        int serial = 0;
        for (const DrawLine &l : o.lines) {
            ++serial;
            const double q = addDrawnCells(d.colorSize(), serial, l.cells);
            Dataset &ds = d.lines();
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), serial);
            ds.setValue(QStringLiteral("GoodsNo"), QLatin1String(l.goods));
            ds.setValue(QStringLiteral("Quantity"), q);
            set(ds, "Price", l.price);
            set(ds, "Amount", q * l.price);
            set(ds, "CKPrice", l.price);
            set(ds, "CKAmount", q * l.price);
            ds.post();
        }
        d.save();
        d.approve();
    }
    openTill();
    const std::vector<QString> faults = test::booksBalanceFaults(*conn);
    for (const QString &f : faults)
        ADD_FAILURE() << "the set itself: " << f.toStdString();
}

void RandomActions::openTill()
{
    test::resetTill();
    m_accountNo = test::registerTillsSet(*conn, dbName);
    m_tillHome = test::scratchFolder() + QStringLiteral("/till-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(m_tillHome + QStringLiteral("/SysFile"));
    test::pointTillAt(engine(), m_tillHome + QStringLiteral("/SysFile/QTSet.ini"));
    ASSERT_TRUE(test::connectTillTo(engine()));
    ASSERT_TRUE(pos::OpenLocalDatabase(m_tillHome + QStringLiteral("/SysFile/Tavro.mdb")));
    // The shop, its cashier and the goods' shop prices, as the operator enters them.
    conn->execBatch(QStringLiteral(
        "INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo, IsRegist) VALUES ('01', '01', '门店01', 'S2', 0);"
        "INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, Password, ShopNo, PremiumRate) VALUES ('C01', '01', '收银01', '', '01', 0);"
        "UPDATE JBGoods SET SRefPrice=30 WHERE GoodsNo IN ('G1', 'G2')"));
    ASSERT_TRUE(test::openTillShift(QStringLiteral("01"), QStringLiteral("S2"), QStringLiteral("C01"), QStringLiteral("收银01")));
    pos::setMessageSink([this](pos::MessageKind, const QString &, const QString &text) { m_hints << text; });
    // Two stored-value cards, one of them topped up.
    issueCard(1);
    issueCard(2);
    topUp(1, 3);
}

void RandomActions::closeTill()
{
    if (!m_accountNo)
        return;
    pos::ClearCurrentSale();
    test::resetTill();
    try {
        db::unregisterAccountSet(*conn, m_accountNo);
    } catch (const DbError &) {
    }
    m_accountNo = 0;
}

void RandomActions::issueCard(int variant)
{
    // A stored-value card issued at the till, empty or with a value paid in.
    Dataset card = pos::DMFM().conServer.query(QStringLiteral("SELECT * FROM QTCards WHERE 1=2"));
    card.append();
    card.setValue(QStringLiteral("CardsCode"), QStringLiteral("V%1").arg(variant % 3));
    card.setValue(QStringLiteral("HolderNAme"), u("持卡人"));
    card.setValue(QStringLiteral("CardType"), u("储值卡"));
    card.setValue(QStringLiteral("SalesType"), u("固定折扣"));
    card.setValue(QStringLiteral("Discount"), 100);
    card.setValue(QStringLiteral("Amount"), (variant / 3) % 2 ? 30.0 : 0.0);
    pos::IssueCard(card);
}

void RandomActions::topUp(int pick, int variant)
{
    const QString card = picked(K::Card, pick);
    if (card.isEmpty())
        throw UserError(QStringLiteral("no card"));
    const double before = num(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode=?"), Params{card});
    m_hints.clear();
    if (!pos::TopUpCard(card, before, 50.0 + 10 * (variant % 5), variant % 2 ? 5.0 : 0.0))
        throw UserError(m_hints.isEmpty() ? QStringLiteral("top-up refused") : m_hints.last());
}

void RandomActions::deleteTopUp(int pick)
{
    // The top-up list's delete: the record and its credit go in one transaction.
    const QString no = picked(K::TopUp, pick);
    if (no.isEmpty())
        throw UserError(QStringLiteral("nothing stored"));
    Transaction t(*conn);
    services::TakeBackTopUp(*conn, no);
    conn->exec(QStringLiteral("DELETE FROM QTAddCardAmount WHERE AddCardNo=?"), Params{no});
    t.commit();
}

void RandomActions::tillSale(int pick, int variant)
{
    // Rung up offline on what the till downloaded, paid partly from a stored-value card, then
    // uploaded.
    pos::Downloader(pos::DMFM().conServer, pos::DMFM().conClient).DownloadBaseData(pos::DownloadMode::Whole, false);
    pos::Till().blnNetMode = false;
    pos::ClearCurrentSale();
    pos::SaleEngine sale;
    sale.NewSale();
    const QString card = variant % 3 ? picked(K::Card, pick) : QString();
    if (!card.isEmpty()) {
        pos::SaleValues &sv = pos::CurrentSale();
        sv.strCardCode = card;
        sv.strCardSalesType = u("固定折扣");
        sv.fltCardDiscount = 100;
        sv.intCardKind = 2;
        sale.dtsMain.setValue(0, QStringLiteral("CardCode"), card);
    }
    m_hints.clear();
    const bool added = sale.AddGoods(QStringLiteral("A002"), QString(), false, 100, 0, 1 + variant % 3);
    if (!added) {
        pos::Till().blnNetMode = true;
        throw UserError(m_hints.isEmpty() ? QStringLiteral("goods refused") : m_hints.last());
    }
    sale.RecalcSaleTotals();
    const double total = sale.realAmount();
    const double byCard = card.isEmpty() ? 0 : std::min(total, 20.0 * (1 + variant % 4));
    sale.dtsMain.setValue(0, QStringLiteral("CardAmount"), byCard);
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), total - byCard);
    const bool saved = pos::SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true);
    pos::Till().blnNetMode = true;
    if (!saved)
        throw UserError(m_hints.isEmpty() ? QStringLiteral("sale refused") : m_hints.last());
    pos::UploadLocalData([](const QString &) { return true; });
}

void RandomActions::dayClose()
{
    retail::DayCloseOptions o;
    o.checkMan = QStringLiteral("张三");
    o.allowNegative = user().minusStorage;
    if (retail::RunRetailDayClose(*conn, o).nothingOpen)
        throw UserError(QStringLiteral("nothing open"));
}

double RandomActions::cost(const QString &goods)
{
    return num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo=?"), Params{goods});
}

QStringList RandomActions::numbers(K k)
{
    QString sql;
    if (const DocumentKind *kind = kindOf(k))
        sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(kind->keyField, kind->headerTable);
    else if (k == K::Card)
        sql = QStringLiteral("SELECT CardsCode FROM QTCards WHERE CardType='储值卡' ORDER BY CardsCode");
    else if (k == K::TopUp)
        sql = QStringLiteral("SELECT AddCardNo FROM QTAddCardAmount ORDER BY AddCardNo");
    if (sql.isEmpty())
        return {};
    const Dataset d = conn->query(sql);
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.value(r, 0).toString();
    return out;
}

QString RandomActions::picked(K k, int pick)
{
    const QStringList all = numbers(k);
    // Counted from the newest, where a document's life goes on.
    return all.isEmpty() ? QString() : all.at(all.size() - 1 - pick % all.size());
}

void RandomActions::newDocument(K k, int variant)
{
    const DocumentKind &kind = *kindOf(k);
    const int mode = variant % 4;
    const QList<DrawLine> &lines = lineSet(variant / 4);
    const QString store = (variant / 12) % 2 ? QStringLiteral("S2") : QStringLiteral("S1");
    const QString other = (variant / 12) % 2 ? QStringLiteral("S1") : QStringLiteral("S2");
    const bool second = (variant / 24) % 2;
    const QString account = second ? QStringLiteral("AC2") : QStringLiteral("AC1");
    Document d(user(), kind);
    d.newDocument();
    Dataset &h = d.header();
    set(h, "SupplierNo", second ? QStringLiteral("SP2") : QStringLiteral("SP1"));
    set(h, "ClientNo", second ? QStringLiteral("CL2") : QStringLiteral("CL1"));
    set(h, "StoreNo", store);
    set(h, "OutStoreNo", store);
    set(h, "InStoreNo", other);
    set(h, "RePayType", account);
    h.post();

    // Money-only documents.
    switch (k) {
    case K::SupplierPayment:
    case K::CustomerReceipt:
        // In advance or paid straight, without documents to settle.
        h.setValue(0, QStringLiteral("PayType"), mode % 2 ? 5 : 2);
        h.setValue(0, QStringLiteral("Amount"), 40.0 + 20 * mode);
        d.save();
        return;
    case K::PurchaseExpense:
    case K::SalesExpense:
    case K::OtherExpense:
    case K::OtherIncome:
    case K::Bank: {
        static const char *const types[] = {"对方垫付", "我方垫付", "自营费用"};
        set(h, "ExpenseType", u(types[mode % 3]));
        const bool collate = (variant / 4) % 2 && h.hasField(QStringLiteral("CollateType"));
        const double amount = 30.0 + 5 * (variant % 7);
        Dataset &ds = d.lines();
        ds.append();
        ds.setValue(QStringLiteral("SerialNo"), 1);
        const bool bank = k == K::Bank;
        ds.setValue(kind.lineRef.field, bank ? account : QStringLiteral("E1"));
        for (const DocumentKind::Reference &more : kind.moreLineRefs)
            ds.setValue(more.field, second ? QStringLiteral("AC1") : QStringLiteral("AC2"));
        ds.setValue(QStringLiteral("Amount"), amount);
        ds.post();
        if (collate) {
            h.setValue(0, QStringLiteral("CollateType"), 1);
            set(h, "PatchAmount", amount);
            set(h, "ThisPayAmount", amount);
        }
        d.save();
        return;
    }
    default:
        break;
    }

    switch (k) {
    case K::PurchaseOrder:
    case K::SalesOrder:
    case K::PurchaseReturn:
    case K::SalesReturn:
        h.setValue(0, QStringLiteral("SettleTypeFlag"), mode);
        h.setValue(0, QStringLiteral("PreAmount"), mode == 2 ? 50.0 : 0.0);
        break;
    case K::Receipt:
    case K::Delivery:
        h.setValue(0, QStringLiteral("InOutTypeNo"), 1 + mode % 2);
        break;
    case K::OtherInOut:
        h.setValue(0, QStringLiteral("InOutFlag"), mode % 2);
        h.setValue(0, QStringLiteral("InOutTypeNo"), 1 + mode % 2);
        break;
    case K::Assembly:
    case K::Disassembly:
        h.setValue(0, QStringLiteral("GoodsNo"), QStringLiteral("K1"));
        h.setValue(0, QStringLiteral("ColorNo"), QStringLiteral("C1"));
        h.setValue(0, QStringLiteral("SizeNo"), QStringLiteral("Z1"));
        h.setValue(0, QStringLiteral("Quantity"), 1.0);
        h.setValue(0, QStringLiteral("CKPrice"), cost(QStringLiteral("K1")));
        break;
    case K::Promotion:
        h.setValue(0, QStringLiteral("Memo"), u("促销"));
        h.setValue(0, QStringLiteral("BeginDate"), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        h.setValue(0, QStringLiteral("EndDate"), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        h.setValue(0, QStringLiteral("CXFlag"), mode % 2 ? 6 : 1);
        h.setValue(0, QStringLiteral("CXQty"), 100.0);
        h.setValue(0, QStringLiteral("GiftQty"), 20.0);
        break;
    case K::CountEntry: {
        // An entry of a whole-store count not yet approved.
        const Dataset w = conn->query(QStringLiteral("SELECT OrderNo, StoreNo FROM CKWholeCheck ORDER BY OrderNo"));
        if (!w.isEmpty()) {
            const int r = (variant / 2) % w.rowCount();
            h.setValue(0, QStringLiteral("WholeOrderNo"), w.value(r, QStringLiteral("OrderNo")));
            h.setValue(0, QStringLiteral("StoreNo"), w.value(r, QStringLiteral("StoreNo")));
        }
        break;
    }
    default:
        break;
    }

    if (k == K::WholeCheck) {
        LoadWholeCheckLines(d);
        d.save();
        return;
    }
    if (k == K::Assembly || k == K::Disassembly) {
        // The kit's parts as entered.
        static const QList<DrawLine> parts = {{"G1", 10, {{"C1/Z1", 1}}}, {"G2", 20, {{"001/001", 2}}}};
        int serial = 0;
        for (const DrawLine &l : parts) {
            Dataset &ds = d.lines();
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), ++serial);
            ds.setValue(QStringLiteral("GoodsNo"), QLatin1String(l.goods));
            const double q = addDrawnCells(d.colorSize(), serial, l.cells);
            const double c = cost(QLatin1String(l.goods));
            ds.setValue(QStringLiteral("Quantity"), q);
            set(ds, "Price", c);
            set(ds, "Amount", q * c);
            set(ds, "CKPrice", c);
            set(ds, "CKAmount", q * c);
            ds.post();
        }
        d.save();
        return;
    }

    int serial = 0;
    for (const DrawLine &l : lines) {
        ++serial;
        const QString goods = QLatin1String(l.goods);
        const double c = cost(goods);
        Dataset &ds = d.lines();
        if (k == K::CostAdjustment) {
            const double delta = (mode % 2 ? 2.0 : -1.0);
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), serial);
            ds.setValue(QStringLiteral("GoodsNo"), goods);
            ds.setValue(QStringLiteral("CKOPrice"), c);
            ds.setValue(QStringLiteral("CkNPrice"), c + delta);
            ds.setValue(QStringLiteral("Price"), delta);
            ds.setValue(QStringLiteral("Quantity"), 0.0);
            ds.setValue(QStringLiteral("Amount"), 0.0);
            ds.post();
            continue;
        }
        if (k == K::Promotion) {
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), serial);
            ds.setValue(QStringLiteral("GoodsNo"), goods);
            ds.setValue(QStringLiteral("SalesPrice"), l.price * 0.8);
            ds.setValue(QStringLiteral("SalesQty"), 10);
            ds.post();
            continue;
        }
        if (k == K::StockCheck) {
            // Counted: the book of each cell (or the goods) moved by the variant.
            const double delta = mode == 0 ? -1 : mode == 1 ? 1 : 0;
            Dataset &cs = d.colorSize();
            const int before = cs.rowCount();
            const double book = AppendBookQuantity(*conn, store, goods, d.number(), serial, cs);
            double counted = 0;
            for (int c2 = before; c2 < cs.rowCount(); ++c2) {
                const double real = std::max(0.0, cs.value(c2, QStringLiteral("AccountQuantity")).toDouble() + delta);
                cs.setValue(c2, QStringLiteral("RealQuantity"), real);
                cs.setValue(c2, QStringLiteral("Quantity"), real - cs.value(c2, QStringLiteral("AccountQuantity")).toDouble());
                counted += real;
            }
            if (cs.rowCount() == before)
                counted = std::max(0.0, book + delta);
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), serial);
            ds.setValue(QStringLiteral("GoodsNo"), goods);
            ds.setValue(QStringLiteral("AccountQuantity"), book);
            ds.setValue(QStringLiteral("RealQuantity"), counted);
            ds.setValue(QStringLiteral("Quantity"), counted - book);
            set(ds, "Price", c);
            set(ds, "Amount", (counted - book) * c);
            ds.post();
            continue;
        }
        const double q = addDrawnCells(d.colorSize(), serial, l.cells);
        const bool atCost = k == K::OpeningStock || k == K::Transfer || k == K::OtherInOut || k == K::Loss || k == K::CountEntry;
        const double price = atCost ? c : l.price;
        ds.append();
        ds.setValue(QStringLiteral("SerialNo"), serial);
        ds.setValue(QStringLiteral("GoodsNo"), goods);
        ds.setValue(QStringLiteral("Quantity"), q);
        set(ds, "Price", price);
        set(ds, "OrigPrice", price);
        set(ds, "BuyAmount", q * price);
        set(ds, "SaleAmount", q * price);
        set(ds, "TaxAmount", 0.0);
        set(ds, "Amount", q * price);
        set(ds, "CKPrice", c);
        set(ds, "CKAmount", q * c);
        set(ds, "AccountQuantity", 0.0);
        set(ds, "RealQuantity", q);
        ds.post();
    }
    if ((k == K::Receipt || k == K::Delivery) && mode >= 2) {
        h.setValue(0, QStringLiteral("OrderPreAmt"), 0.0);
        settleWithMoney(d, account);
    }
    d.save();
}

void RandomActions::takeOver(K k, int pick, int variant)
{
    const bool fromReturn = variant % 2;
    const int how = (variant / 2) % 3;
    const bool money = (variant / 6) % 2;
    const K source = k == K::Receipt ? (fromReturn ? K::PurchaseReturn : K::PurchaseOrder) : (fromReturn ? K::SalesReturn : K::SalesOrder);
    const QString no = picked(source, pick);
    Document d(user(), *kindOf(k));
    d.newDocument();
    const bool filled = k == K::Receipt ? (fromReturn ? FillFromReturnOrder(d, no) : FillFromSourceOrder(d, no))
                                        : (fromReturn ? FillDeliveryFromReturn(d, no) : FillDeliveryFromOrder(d, no));
    if (!filled)
        throw UserError(QStringLiteral("no source ") + no);
    d.header().setValue(0, QStringLiteral("InOutTypeNo"), fromReturn ? 2 : 1);
    scaleTakeOver(d, how);
    if (money)
        settleWithMoney(d, (variant / 12) % 2 ? QStringLiteral("AC2") : QStringLiteral("AC1"));
    d.save();
}

void RandomActions::returnOf(K k, int pick, int variant)
{
    const QString order = picked(k == K::PurchaseReturn ? K::PurchaseOrder : K::SalesOrder, pick);
    const int mode = variant % 4;
    Document d(user(), *kindOf(k));
    d.newDocument();
    if (FillReturnFromOrder(d, order) != ReturnTakeOver::Filled)
        throw UserError(QStringLiteral("nothing to return of ") + order);
    Dataset &h = d.header();
    h.setValue(0, QStringLiteral("SettleTypeFlag"), mode);
    h.setValue(0, QStringLiteral("PreAmount"), mode == 2 ? 20.0 : 0.0);
    if (h.value(0, QStringLiteral("RePayType")).toString().isEmpty())
        h.setValue(0, QStringLiteral("RePayType"), QStringLiteral("AC1"));
    scaleTakeOver(d, (variant / 4) % 3);
    d.save();
}

void RandomActions::collate(K k, int variant)
{
    const bool sale = k == K::CustomerReceipt;
    const QString partner = (variant / 2) % 2 ? (sale ? QStringLiteral("CL2") : QStringLiteral("SP2")) : (sale ? QStringLiteral("CL1") : QStringLiteral("SP1"));
    const QString field = sale ? QStringLiteral("ClientNo") : QStringLiteral("SupplierNo");
    // The open documents as the payment's picker lists them.
    const QString sql = conn->scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"),
                                     Params{sale ? QStringLiteral("SQLSelectReciveDetail") : QStringLiteral("SQLSelectPayDetail")})
                            .toString();
    const Dataset open = conn->query(QString(sql).replace(QStringLiteral("%s"),
                                                          QStringLiteral(" CheckFlag=1 AND COALESCE(RedFlag,0)<>1 AND COALESCE(HasRed,0)<>1 AND "
                                                                         "ABS(COALESCE(NeedPayAmount,0))>ABS(COALESCE(PayAmount,0)+COALESCE(AdjustAmount,0)) AND ")
                                                              + field + QStringLiteral("=? ")),
                                     Params{partner});
    Document d(user(), *kindOf(k));
    d.newDocument();
    Dataset &h = d.header();
    h.setValue(0, field, partner);
    h.setValue(0, QStringLiteral("RePayType"), variant % 2 ? QStringLiteral("AC2") : QStringLiteral("AC1"));
    // 应付款 (收款) from the account, or from the advance.
    h.setValue(0, QStringLiteral("PayType"), (variant / 4) % 3 == 2 ? 3 : 1);
    const bool half = (variant / 12) % 2;
    double total = 0;
    Dataset &l = d.lines();
    for (int r = 0; r < open.rowCount(); ++r) {
        const double need = open.value(r, QStringLiteral("NeedPayAmount")).toDouble();
        const double real = open.value(r, QStringLiteral("RealPayAmount")).toDouble();
        const double now = half ? std::round((need - real) / 2) : need - real;
        l.append();
        l.setValue(QStringLiteral("SerialNo"), r + 1);
        l.setValue(QStringLiteral("PayOrderNo"), open.value(r, QStringLiteral("PDOrderNo")));
        l.setValue(QStringLiteral("TableType"), open.value(r, QStringLiteral("TableType")));
        set(l, "CollateType", open.value(r, QStringLiteral("CollateType")));
        set(l, "NeedPayAmount", need);
        set(l, "RealPayAmount", real);
        l.setValue(QStringLiteral("NowCollated"), now);
        l.setValue(QStringLiteral("Adjust"), 0.0);
        l.setValue(QStringLiteral("Amount"), now);
        l.post();
        total += now;
    }
    h.setValue(0, QStringLiteral("Amount"), total);
    d.save();
}

void RandomActions::edit(K k, int pick, int variant)
{
    const QString no = picked(k, pick);
    Document d(user(), *kindOf(k));
    if (!d.load(no))
        throw UserError(QStringLiteral("nothing stored"));
    d.beginEdit();
    Dataset &lines = d.lines();
    if (lines.isEmpty() || !lines.hasField(QStringLiteral("Quantity"))) {
        d.save();
        return;
    }
    const double step = variant % 2 ? 1 : -1;
    const int serial = lines.value(0, QStringLiteral("SerialNo")).toInt();
    Dataset &cs = d.colorSize();
    double q = lines.value(0, QStringLiteral("Quantity")).toDouble();
    for (int c = 0; c < cs.rowCount(); ++c) {
        if (cs.value(c, QStringLiteral("SerialNo")).toInt() != serial)
            continue;
        cs.setValue(c, QStringLiteral("Quantity"), cs.value(c, QStringLiteral("Quantity")).toDouble() + step);
        break;
    }
    setQuantity(lines, 0, q + step);
    d.save();
}

void RandomActions::act(const Action &a)
{
    switch (a.verb) {
    case V::New:
        if (a.kind == K::Card)
            issueCard(a.variant);
        else if (a.kind == K::TopUp)
            topUp(a.pick, a.variant);
        else if (a.kind == K::TillSale)
            tillSale(a.pick, a.variant);
        else
            newDocument(a.kind, a.variant);
        return;
    case V::Edit:
        edit(a.kind, a.pick, a.variant);
        return;
    case V::TakeOver:
        takeOver(a.kind, a.pick, a.variant);
        return;
    case V::ReturnOf:
        returnOf(a.kind, a.pick, a.variant);
        return;
    case V::Collate:
        collate(a.kind, a.variant);
        return;
    case V::DayClose:
        dayClose();
        return;
    default:
        break;
    }
    if (a.kind == K::TopUp && a.verb == V::Delete) {
        deleteTopUp(a.pick);
        return;
    }
    if (!kindOf(a.kind))
        throw UserError(QStringLiteral("no document"));
    const QString no = picked(a.kind, a.pick);
    Document d(user(), *kindOf(a.kind));
    if (no.isEmpty() || !d.load(no))
        throw UserError(QStringLiteral("nothing stored"));
    d.setActionOption(kFullCountOption, a.variant % 2 == 1);
    switch (a.verb) {
    case V::Approve:
        d.approve();
        break;
    case V::Unapprove:
        d.unapprove();
        break;
    case V::Red:
        d.redReverse();
        break;
    case V::Delete:
        d.remove();
        break;
    default:
        break;
    }
}

std::optional<Failure> RandomActions::play(const std::vector<Action> &actions, QStringList *trace)
{
    // The number counters move with a refused save (its number is drawn before the transaction).
    const QStringList ignored{QStringLiteral("JBBill")};
    for (int i = 0; i < int(actions.size()); ++i) {
        const Action &a = actions[size_t(i)];
        const test::DatabaseSnapshot before(*conn, ignored);
        QString refusal;
        bool refused = false;
        try {
            act(a);
        } catch (const DbError &e) {
            refused = true;
            refusal = e.text();
            if (e.kind() != DbError::Kind::Refused && !e.detail().isEmpty())
                return Failure{i, code(a) + " failed in the database: " + e.text().toStdString() + " | " + e.detail().toStdString()};
        } catch (const UserError &e) {
            refused = true;
            refusal = e.text();
        } catch (const std::exception &e) {
            return Failure{i, code(a) + " threw " + e.what()};
        }
        if (trace)
            *trace << QString::fromStdString(code(a)) + (refused ? QStringLiteral(" refused: ") + refusal : QString());
        if (refused) {
            if (refusal.trimmed().isEmpty())
                return Failure{i, code(a) + " refused without a message"};
            const ::testing::AssertionResult same = test::sameRows(before, *conn);
            if (!same)
                return Failure{i, code(a) + " refused (" + refusal.toStdString() + ") but changed rows: " + same.message()};
            continue;
        }
        const std::vector<QString> faults = test::booksBalanceFaults(*conn);
        if (!faults.empty()) {
            QStringList text;
            for (const QString &f : faults)
                text << f;
            return Failure{i, code(a) + " unbalanced the books: " + text.join(QStringLiteral("; ")).toStdString()};
        }
    }
    return std::nullopt;
}

void RandomActions::expectPlays(const std::vector<Action> &actions)
{
    QStringList trace;
    if (const std::optional<Failure> f = play(actions, &trace))
        ADD_FAILURE() << "step " << f->step << ": " << f->what << "\n" << trace.join(QLatin1Char('\n')).toStdString();
}

std::vector<Action> RandomActions::draw(unsigned seed, int count)
{
    // mt19937's sequence is the same everywhere; the choices use plain remainders of it so that
    // a seed draws the same actions on every platform.
    std::mt19937 rng(seed);
    struct Weighted {
        V verb;
        int weight;
        std::vector<K> kinds;
    };
    std::vector<K> documents, goods, fresh;
    for (int k = 0; k < int(K::Card); ++k)
        documents.push_back(K(k));
    for (K k : documents)
        if (!(k == K::SupplierPayment || k == K::CustomerReceipt || k == K::PurchaseExpense || k == K::SalesExpense || k == K::OtherExpense
              || k == K::OtherIncome || k == K::Bank))
            goods.push_back(k);
    // New documents: the trade chains more often than the rest.
    for (K k : documents) {
        const int n = k == K::PurchaseOrder || k == K::SalesOrder ? 6 : k <= K::CustomerReceipt ? 2 : 1;
        fresh.insert(fresh.end(), size_t(n), k);
    }
    const std::vector<Weighted> verbs = {
        {V::New, 30, fresh},
        {V::Edit, 4, goods},
        {V::TakeOver, 14, {K::Receipt, K::Delivery}},
        {V::ReturnOf, 8, {K::PurchaseReturn, K::SalesReturn}},
        {V::Collate, 6, {K::SupplierPayment, K::CustomerReceipt}},
        {V::Approve, 12, documents},
        {V::Unapprove, 12, documents},
        {V::Red, 12, documents},
        {V::Delete, 6, documents},
        {V::New, 8, {K::Card, K::Card, K::TopUp, K::TopUp, K::TillSale, K::TillSale}},
        {V::Delete, 1, {K::TopUp}},
        {V::DayClose, 3, {K::TillSale}},
    };
    int total = 0;
    for (const Weighted &w : verbs)
        total += w.weight;
    // The life of a document goes on where documents were made: actions on stored documents
    // mostly reach the kinds the list made so far (and those their approval generates).
    std::vector<K> made;
    // An approved order or return of settlement mode 1 or 3 generates its receipt or delivery,
    // of mode 2 or 3 its payment.
    auto generates = [&](K k, int variant) {
        const int mode = variant % 4;
        const bool buy = k == K::PurchaseOrder || k == K::PurchaseReturn;
        if (!(buy || k == K::SalesOrder || k == K::SalesReturn))
            return;
        if (mode == 1 || mode == 3)
            made.push_back(buy ? K::Receipt : K::Delivery);
        if (mode >= 2)
            made.push_back(buy ? K::SupplierPayment : K::CustomerReceipt);
    };
    std::vector<Action> out;
    while (int(out.size()) < count) {
        int r = int(rng() % unsigned(total));
        const Weighted *w = &verbs.front();
        for (const Weighted &x : verbs) {
            if (r < x.weight) {
                w = &x;
                break;
            }
            r -= x.weight;
        }
        Action a;
        a.verb = w->verb;
        a.kind = w->kinds[rng() % w->kinds.size()];
        a.pick = int(rng() % 3);
        a.variant = int(rng() % 48);
        if ((a.verb == V::Edit || a.verb >= V::Approve) && !made.empty() && rng() % 8 != 0) {
            // Mostly among the kinds made lately.
            const size_t recent = std::min<size_t>(made.size(), 8);
            const K k = made[made.size() - 1 - rng() % recent];
            if (a.verb != V::Edit || std::find(w->kinds.begin(), w->kinds.end(), k) != w->kinds.end())
                a.kind = k;
        }
        // A take-over or return needs a source the list has made.
        const bool buy = a.kind == K::Receipt || a.kind == K::PurchaseReturn;
        auto madeAny = [&](std::initializer_list<K> ks) {
            for (K k : ks)
                if (std::find(made.begin(), made.end(), k) != made.end())
                    return true;
            return false;
        };
        if (a.verb == V::TakeOver) {
            // From a return (odd variants) only where one was made, else from an order.
            const bool orders = buy ? madeAny({K::PurchaseOrder}) : madeAny({K::SalesOrder});
            const bool returns = buy ? madeAny({K::PurchaseReturn}) : madeAny({K::SalesReturn});
            if (!orders && !returns)
                continue;
            if (a.variant % 2 ? !returns : !orders)
                a.variant ^= 1;
        }
        if (a.verb == V::ReturnOf && !(buy ? madeAny({K::PurchaseOrder}) : madeAny({K::SalesOrder})))
            continue;
        out.push_back(a);
        if ((a.verb == V::New || a.verb == V::TakeOver || a.verb == V::ReturnOf || a.verb == V::Collate) && kindOf(a.kind)) {
            made.push_back(a.kind);
            // Most new documents are approved straight away.
            if (rng() % 3 != 0 && int(out.size()) < count) {
                out.push_back({V::Approve, a.kind, 0, int(rng() % 48)});
                generates(a.kind, a.verb == V::ReturnOf || a.verb == V::New ? a.variant : 0);
            }
        }
    }
    return out;
}

std::vector<Action> RandomActions::shrink(const std::vector<Action> &actions, const Failure &first)
{
    std::vector<Action> best(actions.begin(), actions.begin() + first.step + 1);
    // Drops ever smaller runs of actions while the rest still fails.
    for (size_t chunk = std::max<size_t>(1, best.size() / 2);; chunk = std::max<size_t>(1, chunk / 2)) {
        for (size_t i = 0; i + chunk <= best.size();) {
            std::vector<Action> candidate = best;
            candidate.erase(candidate.begin() + long(i), candidate.begin() + long(i + chunk));
            restart();
            if (const std::optional<Failure> f = play(candidate)) {
                candidate.resize(size_t(f->step) + 1);
                best = candidate;
            } else {
                i += chunk;
            }
        }
        if (chunk == 1)
            break;
    }
    return best;
}

void RandomActions::runSeed(unsigned seed, int count)
{
    const std::vector<Action> actions = draw(seed, count);
    // Even seeds run with negative stock allowed, where issues go through that odd ones refuse.
    m_negativeStock = seed % 2 == 0;
    // TAVRO_RANDOM_TRACE=1 prints every seed's steps and refusals.
    const bool traced = qEnvironmentVariableIntValue("TAVRO_RANDOM_TRACE") > 0;
    QStringList steps;
    const std::optional<Failure> f = play(actions, traced ? &steps : nullptr);
    if (traced)
        std::cout << "seed " << seed << ":\n" << steps.join(QLatin1Char('\n')).toStdString() << "\ntill sales "
                  << num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")) << " (by card "
                  << num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE CardAmount<>0")) << ", closed "
                  << num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE TotalFlag=1")) << "), top-ups "
                  << num(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount")) << std::endl;
    if (!f)
        return;
    const std::vector<Action> shortest = shrink(actions, *f);
    restart();
    QStringList trace;
    const std::optional<Failure> again = play(shortest, &trace);
    std::string listing;
    for (const Action &a : shortest)
        listing += "        " + code(a) + ",\n";
    ADD_FAILURE() << "seed " << seed << " fails at step " << f->step << ": " << f->what << "\nshortest failing list ("
                  << (again ? again->what : std::string("no longer fails")) << "):\n"
                  << (m_negativeStock ? "    allowNegativeStock();\n" : "") << "    expectPlays({\n"
                  << listing << "    });\nits steps:\n" << trace.join(QLatin1Char('\n')).toStdString();
}

} // namespace tavro::randomtest
