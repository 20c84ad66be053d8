#include "documentfixture.h"

#include "tavro/documents/purchasing.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/services/figures.h"
#include "tavro/services/goodsline.h"
#include "tavro/platform/numbertext.h"

#include <gtest/gtest-spi.h>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

// The warehouse documents over the document fixture's goods, with a second store S2, the in/out
// type 1 (a receipt) and the kit K1 made of one G1 and two G2.
class StockDocTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (IsSkipped())
            return;
        conn->execBatch(QStringLiteral(
            "INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S2', '02', '门店');"
            "INSERT INTO JBSTInOutType (STInOutTypeNo, Name, InOutFlag) VALUES (1, '赠品入库', 0);"
            "INSERT INTO JBSTInOutType (STInOutTypeNo, Name, InOutFlag) VALUES (2, '样品出库', 1);"
            "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions, CombineFlag) VALUES ('K1', 'T001', '套装', 0, 3, 1);"
            "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('K1', 'G1', 1);"
            "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('K1', 'G2', 2)"));
    }

    // A new document of kind from store S1 (a transfer to S2, a receipt of type 1, one kit of K1
    // in C1/Z1, a count entry of wholeNo) with the lines, each valued at its price as cost.
    void fillStock(Document &d, const QList<TestLine> &lines, const QString &wholeNo = {})
    {
        d.newDocument();
        Dataset &h = d.header();
        auto set = [](Dataset &ds, const char *field, const QVariant &v) {
            if (ds.hasField(QLatin1String(field)))
                ds.setValue(QLatin1String(field), v);
        };
        set(h, "StoreNo", QStringLiteral("S1"));
        set(h, "OutStoreNo", QStringLiteral("S1"));
        set(h, "InStoreNo", QStringLiteral("S2"));
        set(h, "InOutFlag", 0);
        set(h, "InOutTypeNo", 1);
        set(h, "GoodsNo", QStringLiteral("K1"));
        set(h, "ColorNo", QStringLiteral("C1"));
        set(h, "SizeNo", QStringLiteral("Z1"));
        set(h, "Quantity", 1.0);
        set(h, "CKPrice", 70.0);
        set(h, "WholeOrderNo", wholeNo);
        h.post();
        const bool counts = d.lines().hasField(QStringLiteral("RealQuantity"));
        int serial = 0;
        for (const TestLine &l : lines) {
            ++serial;
            Dataset &ds = d.lines();
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), serial);
            ds.setValue(QStringLiteral("GoodsNo"), l.goodsNo);
            ds.setValue(QStringLiteral("Quantity"), l.quantity);
            set(ds, "Price", l.price);
            set(ds, "Amount", l.quantity * l.price);
            set(ds, "CKPrice", l.price);
            set(ds, "CKAmount", l.quantity * l.price);
            if (counts) {
                // a count of quantity more than the book, which is 0 here
                ds.setValue(QStringLiteral("AccountQuantity"), 0.0);
                ds.setValue(QStringLiteral("RealQuantity"), l.quantity);
            }
            ds.post();
            appendCells(d, serial, l.cells);
        }
    }
    QString saveStock(const DocumentKind &kind, const QList<TestLine> &lines, const QString &wholeNo = {}, Connection *on = nullptr)
    {
        Document d(session(on ? *on : *conn), kind);
        fillStock(d, lines, wholeNo);
        d.save();
        return d.number();
    }
    // A whole-store count of S1 loaded from its stock, saved, with one approved count entry.
    QString wholeCheckWithEntry(const QList<TestLine> &counted)
    {
        Document w(session(), wholeCheckKind());
        w.newDocument();
        w.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
        w.header().post();
        LoadWholeCheckLines(w);
        w.save();
        Document e(session(), countEntryKind());
        fillStock(e, counted, w.number());
        e.save();
        e.approve();
        return w.number();
    }

    // Every goods and cell of every store, as text: "S1 G1 10 | S1 G1 C1/Z1 4 | ...".
    QString allStock()
    {
        QStringList out;
        const Dataset g = conn->query(QStringLiteral("SELECT StoreNo, GoodsNo, Quantity FROM CKCurrStore WHERE Quantity<>0 ORDER BY StoreNo, GoodsNo"));
        for (int r = 0; r < g.rowCount(); ++r)
            out << QStringLiteral("%1 %2 %3").arg(g.value(r, 0).toString(), g.value(r, 1).toString()).arg(g.value(r, 2).toDouble());
        const Dataset c = conn->query(QStringLiteral("SELECT StoreNo, GoodsNo, ColorNo, SizeNo, Quantity FROM CKCurrStoreCS WHERE Quantity<>0 "
                                                     "ORDER BY StoreNo, GoodsNo, ColorNo, SizeNo"));
        for (int r = 0; r < c.rowCount(); ++r)
            out << QStringLiteral("%1 %2 %3/%4 %5")
                       .arg(c.value(r, 0).toString(), c.value(r, 1).toString(), c.value(r, 2).toString(), c.value(r, 3).toString())
                       .arg(c.value(r, 4).toDouble());
        return out.join(QStringLiteral(" | "));
    }
    // Goods totals equal the sums of their cells wherever a goods has cells.
    void expectCellsAgree()
    {
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKCurrStore s WHERE EXISTS (SELECT 1 FROM CKCurrStoreCS c WHERE c.StoreNo=s.StoreNo "
                                     "AND c.GoodsNo=s.GoodsNo) AND ABS(COALESCE(s.Quantity,0)-(SELECT SUM(c.Quantity) FROM CKCurrStoreCS c "
                                     "WHERE c.StoreNo=s.StoreNo AND c.GoodsNo=s.GoodsNo))>0.0001")),
                  0)
            << allStock().toStdString();
    }
    // Stock on hand for issues: G1 50 in C1/Z1 and C1/Z2 each (100), G2 100, K1 5 in C1/Z1, in S1.
    void stockS1()
    {
        openingStock({{QStringLiteral("G1"), 100, 0, {{QStringLiteral("C1/Z1"), 50}, {QStringLiteral("C1/Z2"), 50}}},
                      {QStringLiteral("G2"), 100, 0, {}},
                      {QStringLiteral("K1"), 5, 0, {{QStringLiteral("C1/Z1"), 5}}}});
    }
    // A method-one count line of goods (book and counted, priced at cost) with its cells (colour,
    // size, book, counted), each holding its difference.
    struct CountCell {
        const char *color, *size;
        double book, counted;
    };
    static void appendCountLine(Document &d, int serial, const char *goods, double book, double counted, double cost,
                                std::initializer_list<CountCell> cells)
    {
        Dataset &l = d.lines();
        l.append();
        for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"SerialNo", serial}, {"GoodsNo", QLatin1String(goods)}, {"AccountQuantity", book}, {"RealQuantity", counted},
                 {"Quantity", counted - book}, {"CKPrice", cost}})
            l.setValue(QLatin1String(f), v);
        l.post();
        for (const CountCell &c : cells) {
            Dataset &cs = d.colorSize();
            cs.append();
            for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"SerialNo", serial}, {"ColorNo", QLatin1String(c.color)}, {"SizeNo", QLatin1String(c.size)},
                     {"AccountQuantity", c.book}, {"RealQuantity", c.counted}, {"Quantity", c.counted - c.book}})
                cs.setValue(QLatin1String(f), v);
            cs.post();
        }
    }
    Session forbidNegative()
    {
        Session s = session();
        s.minusStorage = false;
        return s;
    }
    // Two workstations at once: mine runs on this one inside a transaction left open, other on a
    // second connection meanwhile, which must wait until this one commits. Returns the other's
    // refusal as "text|detail", empty when it took effect.
    QString race(const std::function<void(const Session &)> &mine, const std::function<void(const Session &)> &other)
    {
        const auto raised = raceWorkstations([&] { mine(session()); }, [&](Connection &c) { other(session(c)); });
        return raised ? raised->text() + (raised->detail().isEmpty() ? QString() : QLatin1Char('|') + raised->detail()) : QString();
    }
    // An action on one stored document, for race().
    static std::function<void(const Session &)> on(const DocumentKind &kind, const QString &no, const std::function<void(Document &)> &action)
    {
        return [&kind, no, action](const Session &s) {
            Document d(s, kind);
            d.load(no);
            action(d);
        };
    }
};

// One posting kind: what approving kLines (G1 4+6 in C1/Z1, C1/Z2; G2 5) does to the stock of S1
// stocked as stockS1, as text.
struct KindCase {
    const DocumentKind &(*kind)();
    const char *approved;
};

} // namespace

// Save, approve, un-approve, approve again and red-reverse each warehouse kind: its stock moves as
// the kind says, goods and colour x size stock agree after every step, un-approval and red
// reversal each restore the stock, and the red copy is the negated, approved copy.
TEST_P(StockDocTest, RoundTripOfEveryWarehouseKind)
{
    stockS1();
    const QString start = allStock();
    const KindCase cases[] = {
        {openingStockKind, "S1 G1 110 | S1 G2 105 | S1 K1 5 | S1 G1 C1/Z1 54 | S1 G1 C1/Z2 56 | S1 G2 001/001 105 | S1 K1 C1/Z1 5"},
        {transferKind, "S1 G1 90 | S1 G2 95 | S1 K1 5 | S2 G1 10 | S2 G2 5 | S1 G1 C1/Z1 46 | S1 G1 C1/Z2 44 | S1 G2 001/001 95 | S1 K1 C1/Z1 5 | "
                       "S2 G1 C1/Z1 4 | S2 G1 C1/Z2 6 | S2 G2 001/001 5"},
        {otherInOutKind, "S1 G1 110 | S1 G2 105 | S1 K1 5 | S1 G1 C1/Z1 54 | S1 G1 C1/Z2 56 | S1 G2 001/001 105 | S1 K1 C1/Z1 5"},
        {lossKind, "S1 G1 90 | S1 G2 95 | S1 K1 5 | S1 G1 C1/Z1 46 | S1 G1 C1/Z2 44 | S1 G2 001/001 95 | S1 K1 C1/Z1 5"},
        {assemblyKind, "S1 G1 90 | S1 G2 95 | S1 K1 6 | S1 G1 C1/Z1 46 | S1 G1 C1/Z2 44 | S1 G2 001/001 95 | S1 K1 C1/Z1 6"},
        {disassemblyKind, "S1 G1 110 | S1 G2 105 | S1 K1 4 | S1 G1 C1/Z1 54 | S1 G1 C1/Z2 56 | S1 G2 001/001 105 | S1 K1 C1/Z1 4"},
        {stockCheckKind, "S1 G1 110 | S1 G2 105 | S1 K1 5 | S1 G1 C1/Z1 54 | S1 G1 C1/Z2 56 | S1 G2 001/001 105 | S1 K1 C1/Z1 5"},
    };
    for (const KindCase &c : cases) {
        const DocumentKind &kind = c.kind();
        SCOPED_TRACE(kind.moduleNo.toStdString());
        Document d(session(), kind);
        fillStock(d, kLines);
        d.save();
        const QString no = d.number();
        d.approve();
        EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 1);
        EXPECT_EQ(d.header().text(QStringLiteral("CheckMan")), QStringLiteral("张三"));
        EXPECT_EQ(allStock(), QString::fromUtf8(c.approved));
        expectCellsAgree();
        EXPECT_EQ(log.last(), QStringLiteral("审核[") + kind.caption + QStringLiteral(" ]完毕,单据编号为(") + no + QLatin1Char(')'));
        d.unapprove();
        EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 0);
        EXPECT_EQ(d.header().text(QStringLiteral("CheckMan")), QString());
        EXPECT_EQ(allStock(), start);
        d.approve();
        if (!kind.canRed) {
            EXPECT_FALSE(d.allowedActions().contains(DocAction::Red));
            d.unapprove();
            EXPECT_EQ(allStock(), start);
            continue;
        }
        const QString red = d.redReverse();
        EXPECT_EQ(allStock(), start);
        expectCellsAgree();
        EXPECT_EQ(d.number(), red);
        EXPECT_EQ(d.headerFlag(QStringLiteral("RedFlag")), 1);
        EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 1);
        EXPECT_EQ(d.header().text(QStringLiteral("Memo")), QStringLiteral("冲红单据[") + no + QLatin1Char(']'));
        EXPECT_EQ(d.header().text(QStringLiteral("RedMan")), QStringLiteral("张三"));
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(Quantity) FROM %1 WHERE OrderNo=?").arg(kind.lineTable), Params{red}), -15);
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(CKAmount) FROM %1 WHERE OrderNo=?").arg(kind.lineTable), Params{red}), -270);
        EXPECT_EQ(num(QStringLiteral("SELECT CKAmount FROM %1 WHERE OrderNo=?").arg(kind.headerTable), Params{red}), -270);
        EXPECT_EQ(num(QStringLiteral("SELECT HasRed FROM %1 WHERE OrderNo=?").arg(kind.headerTable), Params{no}), 1);
        EXPECT_FALSE(d.allowedActions().contains(DocAction::Red) || d.allowedActions().contains(DocAction::Unapprove));
        d.load(no);
        EXPECT_EQ(thrownBy([&] { d.redReverse(); }).text(), QStringLiteral("该单已冲红，不能再次冲红。"));
        EXPECT_EQ(allStock(), start);
    }
}

// The refusals of the save, each naming its field, per kind.
TEST_P(StockDocTest, ValidationTexts)
{
    struct Case {
        const DocumentKind &(*kind)();
        const char *field;
        QVariant value;
        const char *message;
    };
    const Case cases[] = {
        {openingStockKind, "StoreNo", QString(), "仓库不能为空！ "},
        {transferKind, "OutStoreNo", QString(), "调出仓库不能为空！ "},
        {transferKind, "InStoreNo", QString(), "调入仓库不能为空！ "},
        {transferKind, "InStoreNo", QStringLiteral("S1"), "调入仓库与调出仓库不能相同！ "},
        {otherInOutKind, "InOutFlag", QVariant(), "出入库类型不能为空！ "},
        {otherInOutKind, "InOutTypeNo", QVariant(), "收发货类型不能为空！ "},
        {otherInOutKind, "StoreNo", QString(), "仓库不能为空！ "},
        {lossKind, "StoreNo", QString(), "仓库不能为空！"},
        {assemblyKind, "StoreNo", QString(), "组装仓库不能为空！ "},
        {assemblyKind, "GoodsNo", QString(), "组装商品不能为空！ "},
        {assemblyKind, "Quantity", QVariant(), "组装数量不能为空！ "},
        {disassemblyKind, "GoodsNo", QString(), "拆卸商品不能为空！ "},
        {stockCheckKind, "StoreNo", QString(), "盘点仓库不能为空！"},
        {countEntryKind, "WholeOrderNo", QString(), "盘点单号不能为空！"},
        {wholeCheckKind, "OrderDate", QVariant(), "开单日期不能为空！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind().moduleNo.toStdString() + " " + c.field);
        const test::DatabaseSnapshot before = snapshot({QStringLiteral("JBBill")});
        Document d(session(), c.kind());
        fillStock(d, kLines, QStringLiteral("W1"));
        d.header().setValue(0, QLatin1String(c.field), c.value);
        EXPECT_EQ(thrownBy([&] { d.save(); }).text(), QString::fromUtf8(c.message));
        EXPECT_EQ(snapshot({QStringLiteral("JBBill")}), before);
    }
    for (const DocumentKind *kind : {&openingStockKind(), &transferKind(), &lossKind(), &stockCheckKind()}) {
        Document d(session(), *kind);
        fillStock(d, {});
        EXPECT_EQ(thrownBy([&] { d.save(); }).text(), QStringLiteral("单据明细不能为空！ "));
    }
}

// A transfer moves out of S1 and into S2 in one transaction; issuing more than S1 holds is
// refused naming the goods, and nothing moves; a red reversal after S2 has issued the goods is
// refused while negative stock is forbidden and changes nothing.
TEST_P(StockDocTest, TransferLegsMoveTogether)
{
    stockS1();
    Document d(forbidNegative(), transferKind());
    fillStock(d, {{QStringLiteral("G2"), 150, 20, {}}});
    d.save();
    const QString before = allStock();
    EXPECT_EQ(thrownBy([&] { d.approve(); }).text(),
              QStringLiteral("单据审核失败！失败原因：商品\"裤子\" 的出库数量可能使库存变为负数！\r\n\r\n如果允许负库存，请在帐套参数中设置。"));
    EXPECT_EQ(allStock(), before);
    EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 0);

    Document t(forbidNegative(), transferKind());
    fillStock(t, kLines);
    t.save();
    t.approve();
    EXPECT_EQ(stock(QStringLiteral("G1"), QStringLiteral("S2")), 10);
    // S2 loses the 6 of G1 in C1/Z2 meanwhile, so the reversal cannot take all 10 back
    loseStock({{QStringLiteral("G1"), 6, 0, {{QStringLiteral("C1/Z2"), 6}}}}, QStringLiteral("S2"));
    const test::DatabaseSnapshot sold = snapshot();
    const QString refusal = thrownBy([&] { t.redReverse(); }).text();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("单据冲红失败！失败原因：商品\"衬衫\" 的出库数量可能使库存变为负数！，该商品当前库存为")))
        << refusal.toStdString();
    EXPECT_EQ(snapshot(), sold);
}

// Two transfers out of one store approved at once on two workstations, each alone within the
// stock, together beyond it: one takes effect, the other is refused, and stock never goes
// below zero.
TEST_P(StockDocTest, ConcurrentTransfersNeverDriveStockNegative)
{
    stockS1();
    const QString a = saveStock(transferKind(), {{QStringLiteral("G2"), 70, 20, {}}});
    const QString b = saveStock(transferKind(), {{QStringLiteral("G2"), 60, 20, {}}});
    std::atomic<int> refused{0};
    auto approve = [&](const QString &no) {
        Connection c;
        c.open(tavro::test::paramsFor(engine(), dbName));
        Session s = session(c);
        s.minusStorage = false;
        try {
            Document d(s, transferKind());
            d.load(no);
            d.approve();
        } catch (const DbError &) {
            ++refused;
        }
    };
    std::thread ta(approve, a), tb(approve, b);
    ta.join();
    tb.join();
    EXPECT_EQ(refused.load(), 1);
    const double left = stock(QStringLiteral("G2"));
    EXPECT_TRUE(left == 30 || left == 40) << left;
    EXPECT_EQ(left + stock(QStringLiteral("G2"), QStringLiteral("S2")), 100);
}

// The fault helper tells a run that went through because its failure was absorbed after the
// commit from a clean one, by what the database holds: an absorbed failure that stored nothing is a
// failure reported as success.
TEST_P(StockDocTest, TheFaultHelperReadsAnAbsorbedFailureFromTheDatabase)
{
    EXPECT_FALSE(failAtEveryStatement([] {}));
    ::testing::TestPartResultArray reported;
    {
        const ::testing::ScopedFakeTestPartResultReporter intercept(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                                    &reported);
        failAtEveryStatement([&] {
            try {
                conn->exec(QStringLiteral("UPDATE JBGoods SET GoodsName=GoodsName"));
            } catch (const DbError &) {
            }
        });
    }
    ASSERT_EQ(reported.size(), 1);
    EXPECT_NE(std::string(reported.GetTestPartResult(0).message()).find("absorbed and nothing stored"), std::string::npos);
}

// Every action of every warehouse kind with a failure at each statement in turn leaves the whole
// database as it was.
TEST_P(StockDocTest, EveryActionLeavesNothingBehindOnFailure)
{
    stockS1();
    auto failEvery = [this](const std::function<void()> &action, const QStringList &ignored = {}) { return failAtEveryStatement(action, ignored); };
    const QString whole = wholeCheckWithEntry({{QStringLiteral("G2"), 90, 20, {}}});
    for (const DocumentKind *kind : {&openingStockKind(), &transferKind(), &otherInOutKind(), &lossKind(), &assemblyKind(), &disassemblyKind(),
                                     &stockCheckKind(), &wholeCheckKind(), &countEntryKind()}) {
        SCOPED_TRACE(kind->moduleNo.toStdString());
        Document d(session(), *kind);
        QString no = whole;
        if (kind != &wholeCheckKind()) {
            // The last failure hits the re-read after the commit: the datasets are empty, the
            // saved document is read from the database.
            EXPECT_TRUE(failEvery([&] {
                fillStock(d, kLines, whole);
                d.save();
            }, {QStringLiteral("JBBill")}));
            EXPECT_TRUE(d.header().isEmpty());
            no = text(QStringLiteral("SELECT MAX(OrderNo) FROM %1").arg(kind->headerTable));
        }
        d.setActionOption(kFullCountOption, true);
        failEveryAction(d, no);
        if (HasFailure())
            return;
    }
}

// Two workstations approving, un-approving or red-reversing one warehouse document at once: it
// takes effect once and the second gets the refusal of the state the first left.
TEST_P(StockDocTest, ActionsOnOneDocumentTakeEffectOnce)
{
    stockS1();
    for (const DocumentKind *kind : {&openingStockKind(), &transferKind(), &otherInOutKind(), &lossKind(), &assemblyKind(), &disassemblyKind(),
                                     &stockCheckKind()}) {
        SCOPED_TRACE(kind->moduleNo.toStdString());
        const QString start = allStock();
        const QString no = saveStock(*kind, kLines);
        auto race = [&](const std::function<void(Document &)> &action) { return raceOnDocument(*kind, no, action); };
        EXPECT_EQ(race([](Document &d) { d.approve(); }), QStringLiteral("该单已审核，不能再次审核。"));
        const QString approved = allStock();
        EXPECT_NE(approved, start);
        EXPECT_EQ(race([](Document &d) { d.unapprove(); }), QStringLiteral("该单未审核，不能反审核。"));
        EXPECT_EQ(allStock(), start);
        if (kind->canRed) {
            Document d(session(), *kind);
            d.load(no);
            d.approve();
            EXPECT_EQ(race([](Document &x) { x.redReverse(); }), QStringLiteral("该单已冲红，不能再次冲红。"));
            EXPECT_EQ(allStock(), start);
        }
    }
}

// The whole-store count and its count entries on two workstations at once: each approval and
// un-approval takes effect once, and an entry un-approved while the count is being approved
// either stops that approval or waits for it, so the count never posts what an entry no longer
// holds.
TEST_P(StockDocTest, CountsAndEntriesMeetOnceAcrossWorkstations)
{
    stockS1();
    const QString start = allStock();
    const QString no = wholeCheckWithEntry({{QStringLiteral("G2"), 90, 20, {}}});
    const QString entry = conn->scalar(QStringLiteral("SELECT OrderNo FROM CKSaveCheck WHERE WholeOrderNo=?"), Params{no}).toString();
    const auto approve = [](Document &d) { d.approve(); };
    const auto unapprove = [](Document &d) { d.unapprove(); };
    const QString stopped = QStringLiteral("检查有错,停止审核.|该单的盘点数据录入单(方法2)有单据未审核,请先审核！");

    // the entry is being un-approved when the count's approval starts: the approval waits, then stops
    EXPECT_EQ(race(on(countEntryKind(), entry, unapprove), on(wholeCheckKind(), no, approve)), stopped);
    EXPECT_EQ(allStock(), start);
    // both stamp the entry at once: once
    EXPECT_EQ(race(on(countEntryKind(), entry, approve), on(countEntryKind(), entry, approve)), QStringLiteral("该单已审核，不能再次审核。"));
    // both approve the count at once: it posts once
    EXPECT_EQ(race(on(wholeCheckKind(), no, approve), on(wholeCheckKind(), no, approve)), QStringLiteral("该单已审核，不能再次审核。"));
    EXPECT_EQ(stock(QStringLiteral("G2")), 90);
    EXPECT_EQ(stock(QStringLiteral("G1")), 0);
    expectCellsAgree();
    // both take it back at once: once
    EXPECT_EQ(race(on(wholeCheckKind(), no, unapprove), on(wholeCheckKind(), no, unapprove)), QStringLiteral("该单未审核，不能反审核。"));
    EXPECT_EQ(allStock(), start);
    // the count is being approved when the entry's un-approval starts: that waits, then takes effect
    EXPECT_EQ(race(on(wholeCheckKind(), no, approve), on(countEntryKind(), entry, unapprove)), QString());
    EXPECT_EQ(stock(QStringLiteral("G2")), 90);
    EXPECT_EQ(num(QStringLiteral("SELECT COALESCE(CheckFlag,0) FROM CKSaveCheck WHERE OrderNo=?"), Params{entry}), 0);
    // both un-stamp the entry at once: the second finds nothing to take back
    Document e(session(), countEntryKind());
    e.load(entry);
    e.approve();
    EXPECT_EQ(race(on(countEntryKind(), entry, unapprove), on(countEntryKind(), entry, unapprove)), QStringLiteral("该单未审核，不能反审核。"));
}

// A whole-store count's approval and its un-approval post only the cells whose count differs
// from the book: a cell counted as its book, held by another workstation's posting, keeps neither
// waiting, and the un-approval takes back exactly what the approval moved.
TEST_P(StockDocTest, ACountWaitsOnNoCellItLeavesAsItIs)
{
    if (engine() != tavro::test::Engine::PostgreSQL)
        GTEST_SKIP() << "rows are locked one by one on the server engine";
    stockS1();
    const QString start = allStock();
    // G1's C1/Z1 counted as its book (50), C1/Z2 short by 10; G2 short by 10
    const QString no = wholeCheckWithEntry({{QStringLiteral("G1"), 90, 10, {{QStringLiteral("C1/Z1"), 50}, {QStringLiteral("C1/Z2"), 40}}},
                                            {QStringLiteral("G2"), 90, 20, {}}});
    Connection other;
    other.open(tavro::test::paramsFor(engine(), dbName));
    Transaction held(other);
    other.query(QStringLiteral("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='G1' AND StoreNo='S1' AND ColorNo='C1' AND SizeNo='Z1' FOR UPDATE"));
    // a wait for the held cell ends the action with an error instead of hanging the test
    conn->exec(QStringLiteral("SET lock_timeout = '5s'"));
    Document d(session(), wholeCheckKind());
    d.load(no);
    d.approve();
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1")), 50);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), 40);
    EXPECT_EQ(stock(QStringLiteral("G2")), 90);
    d.unapprove();
    held.rollback();
    conn->exec(QStringLiteral("SET lock_timeout = 0"));
    EXPECT_EQ(allStock(), start);
    expectCellsAgree();
}

// Kits sold out, then 2 assembled at 50: the assembly moved the kit's cost from 0 to 50 through
// zero stock, and its un-approval puts the 0 it found back.
TEST_P(StockDocTest, UnapprovingAnAssemblyRestoresTheKitCostThroughZero)
{
    stockS1();
    loseStock({{QStringLiteral("K1"), 5, 0, {{QStringLiteral("C1/Z1"), 5}}}});
    const auto cost = [&] { return num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='K1'")); };
    ASSERT_EQ(cost(), 0);
    Document a(session(), assemblyKind());
    fillStock(a, {{QStringLiteral("G1"), 2, 10, {{QStringLiteral("C1/Z1"), 2}}}, {QStringLiteral("G2"), 4, 20, {}}});
    a.header().setValue(0, QStringLiteral("Quantity"), 2.0);
    a.save();
    a.approve();
    EXPECT_EQ(cost(), 50);
    a.unapprove();
    EXPECT_EQ(stock(QStringLiteral("K1")), 0);
    EXPECT_EQ(cost(), 0);
}

// A document copied as new is one of its own: the cost the original's approval found and left,
// on its lines or on a kit's header, is not carried over: the copy is approved by nobody yet.
TEST_P(StockDocTest, ACopyCarriesNoCostOfTheOriginalsApproval)
{
    stockS1();
    for (const DocumentKind *kind : {&openingStockKind(), &assemblyKind(), &warehousePurchaseKind(), &purchaseReturnKind()}) {
        SCOPED_TRACE(kind->moduleNo.toStdString());
        Document d(session(), *kind);
        if (kind->side == DocumentKind::Side::None)
            fillStock(d, {{QStringLiteral("G1"), 2, 10, {{QStringLiteral("C1/Z1"), 2}}}, {QStringLiteral("G2"), 4, 20, {}}});
        else
            fill(d, 1, kLines);
        d.save();
        d.approve();
        expectCopyKeepsNoCost(d);
    }
}

// Assembling 2 kits adds 2 kits to the goods and the colour x size stock, values the kit at its
// components' cost and issues every component; taking apart more kits than the store holds is
// refused naming the kit and its stock, and nothing changes.
TEST_P(StockDocTest, AssemblyAndDisassembly)
{
    stockS1();
    conn->exec(QStringLiteral("UPDATE JBGoods SET CostPrice=10 WHERE GoodsNo='K1'"));
    Document a(forbidNegative(), assemblyKind());
    fillStock(a, {{QStringLiteral("G1"), 2, 10, {{QStringLiteral("C1/Z1"), 2}}}, {QStringLiteral("G2"), 4, 20, {}}});
    a.header().setValue(0, QStringLiteral("Quantity"), 2.0);
    a.header().setValue(0, QStringLiteral("CKPrice"), 50.0);
    a.save();
    a.approve();
    EXPECT_EQ(stock(QStringLiteral("K1")), 7);
    EXPECT_EQ(cellStock(QStringLiteral("K1"), QStringLiteral("C1"), QStringLiteral("Z1")), 7);
    EXPECT_EQ(stock(QStringLiteral("G1")), 98);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1")), 48);
    EXPECT_EQ(stock(QStringLiteral("G2")), 96);
    // 5 at 10 and 2 at 50
    EXPECT_NEAR(num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='K1'")), (5 * 10 + 2 * 50) / 7.0, 1e-9);
    EXPECT_EQ(num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G1'")), 10);

    Document d(forbidNegative(), disassemblyKind());
    fillStock(d, {{QStringLiteral("G1"), 8, 10, {}}});
    d.header().setValue(0, QStringLiteral("Quantity"), 8.0);
    d.save();
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { d.approve(); }).text(),
              QStringLiteral("单据审核失败！失败原因：商品\"套装\" 的出库数量可能使库存变为负数！，该商品当前库存为7\r\n\r\n如果允许负库存，请在帐套参数中设置。"));
    EXPECT_EQ(snapshot(), before);
    // a kit saved without colour and size is kept in the generic ones
    Document g(session(), assemblyKind());
    fillStock(g, {{QStringLiteral("G2"), 2, 20, {}}});
    g.header().setValue(0, QStringLiteral("ColorNo"), QString());
    g.header().setValue(0, QStringLiteral("SizeNo"), QString());
    g.save();
    g.approve();
    EXPECT_EQ(cellStock(QStringLiteral("K1"), QStringLiteral("001"), QStringLiteral("001")), 1);
}

// The kit's cost comes from its components whatever enters them: an assembly saved without a
// price is valued at its lines' cost amounts per kit. Once the kits it made have left the store,
// taking the assembly back would issue kits that are not there: un-approval and red reversal are
// refused while the account set forbids negative stock, and nothing changes.
TEST_P(StockDocTest, KitCostComesFromItsComponents)
{
    stockS1();
    conn->exec(QStringLiteral("UPDATE JBGoods SET CostPrice=10 WHERE GoodsNo='K1'"));
    Document a(forbidNegative(), assemblyKind());
    fillStock(a, {{QStringLiteral("G1"), 1, 10, {{QStringLiteral("C1/Z1"), 1}}}, {QStringLiteral("G2"), 2, 20, {}}});
    a.header().setValue(0, QStringLiteral("CKPrice"), QVariant());
    a.save();
    EXPECT_EQ(num(QStringLiteral("SELECT CKPrice FROM CKCombine WHERE OrderNo=?"), Params{a.number()}), 50);
    EXPECT_EQ(num(QStringLiteral("SELECT CKAmount FROM CKCombine WHERE OrderNo=?"), Params{a.number()}), 50);
    a.approve();
    // 5 at 10 and 1 at 50
    EXPECT_NEAR(num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='K1'")), (5 * 10 + 50) / 6.0, 1e-9);

    Document loss(forbidNegative(), lossKind());
    fillStock(loss, {{QStringLiteral("K1"), 6, 10, {{QStringLiteral("C1/Z1"), 6}}}});
    loss.save();
    loss.approve();
    ASSERT_EQ(stock(QStringLiteral("K1")), 0);
    const test::DatabaseSnapshot issued = snapshot();
    for (const auto &[name, action] : std::initializer_list<std::pair<const char *, std::function<void()>>>{
             {"un-approve", [&] { a.unapprove(); }}, {"red", [&] { a.redReverse(); }}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(thrownBy(action).text().contains(QStringLiteral("商品\"套装\" 的出库数量可能使库存变为负数！，该商品当前库存为0")));
        EXPECT_EQ(snapshot(), issued);
    }
}

// A loss takes the goods out of the store and records them in LoseQty; un-approval and red
// reversal each take both back.
TEST_P(StockDocTest, LossRecordsLoseQty)
{
    stockS1();
    auto lose = [&](const char *goods) {
        return num(QStringLiteral("SELECT LoseQty FROM CKCurrStore WHERE StoreNo='S1' AND GoodsNo=?"), Params{QLatin1String(goods)});
    };
    Document d(forbidNegative(), lossKind());
    fillStock(d, kLines);
    d.save();
    d.approve();
    EXPECT_EQ(lose("G1"), 10);
    EXPECT_EQ(lose("G2"), 5);
    d.unapprove();
    EXPECT_EQ(lose("G1"), 0);
    d.approve();
    d.redReverse();
    EXPECT_EQ(lose("G1"), 0);
    EXPECT_EQ(lose("G2"), 0);
    EXPECT_EQ(stock(QStringLiteral("G1")), 100);
    // a loss beyond the stock is refused and records nothing
    Document big(forbidNegative(), lossKind());
    fillStock(big, {{QStringLiteral("G2"), 101, 20, {}}});
    big.save();
    EXPECT_TRUE(thrownBy([&] { big.approve(); }).text().contains(QStringLiteral("裤子")));
    EXPECT_EQ(lose("G2"), 0);
    EXPECT_EQ(stock(QStringLiteral("G2")), 100);
}

// Method one: the book quantity per stocked cell; a partial count keeps the goods the sheet
// lacks, a full count clears them (and their cells).
TEST_P(StockDocTest, StocktakingMethodOne)
{
    stockS1();
    conn->exec(QStringLiteral("UPDATE JBGoods SET BaseUnit='件'"));
    Dataset cs = conn->query(QStringLiteral("SELECT * FROM CKCheckDetailCS WHERE 1=0"));
    EXPECT_EQ(AppendBookQuantity(*conn, QStringLiteral("S1"), QStringLiteral("G1"), QStringLiteral("X"), 1, cs), 100);
    EXPECT_EQ(cs.rowCount(), 2);
    EXPECT_EQ(cs.value(1, QStringLiteral("Quantity")).toDouble(), -50);
    EXPECT_EQ(AppendBookQuantity(*conn, QStringLiteral("S1"), QStringLiteral("G2"), QStringLiteral("X"), 2, cs), 100);
    EXPECT_EQ(AppendBookQuantity(*conn, QStringLiteral("S2"), QStringLiteral("G2"), QStringLiteral("X"), 3, cs), 0);
    // and G2's generic cell
    EXPECT_EQ(cs.rowCount(), 3);

    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "partial");
        // G2 counted 90 against its book of 100
        Document d(session(), stockCheckKind());
        fillStock(d, {{QStringLiteral("G2"), -10, 20, {}}});
        d.lines().setValue(0, QStringLiteral("AccountQuantity"), 100.0);
        d.lines().setValue(0, QStringLiteral("RealQuantity"), 90.0);
        d.save();
        d.setActionOption(kFullCountOption, full);
        d.approve();
        EXPECT_EQ(stock(QStringLiteral("G2")), 90);
        EXPECT_EQ(stock(QStringLiteral("G1")), full ? 0 : 100);
        EXPECT_EQ(stock(QStringLiteral("K1")), full ? 0 : 5);
        EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), full ? 0 : 50);
        expectCellsAgree();
        d.unapprove();
        EXPECT_EQ(stock(QStringLiteral("G1")), 100);
        EXPECT_EQ(stock(QStringLiteral("G2")), 100);
        // the lines the full count added stay on the sheet, counted 0 in the goods' base unit
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKCheckDetail WHERE OrderNo=?"), Params{d.number()}), full ? 3 : 1);
        const Dataset added = conn->query(QStringLiteral("SELECT Unit, UnitQuantity, MixUnit FROM CKCheckDetail WHERE OrderNo=? AND SerialNo>1"),
                                          Params{d.number()});
        for (int r = 0; r < added.rowCount(); ++r) {
            EXPECT_EQ(added.value(r, 0).toString(), QStringLiteral("件"));
            EXPECT_FALSE(added.value(r, 1).isNull());
            EXPECT_EQ(added.value(r, 1).toDouble(), 0);
            EXPECT_EQ(added.value(r, 2).toString(), QStringLiteral("0件"));
        }
    }
}

// A full count adds no line for stock zero at the quantity precision: G2 received 0.1 and 0.2 and
// lost 0.3 holds exactly 0; a row an earlier build left a hair below zero (K1) is none either.
TEST_P(StockDocTest, AFullCountAddsNoLineForStockZeroOnTheGrid)
{
    for (const auto &[kind, quantity] : {std::pair{&otherInOutKind(), 0.1}, {&otherInOutKind(), 0.2}, {&lossKind(), 0.3}}) {
        Document d(session(), *kind);
        d.load(saveStock(*kind, {{QStringLiteral("G2"), quantity, 30, {}}}));
        d.approve();
    }
    EXPECT_EQ(stock(QStringLiteral("G2")), 0);
    EXPECT_EQ(cellStock(QStringLiteral("G2"), QStringLiteral("001"), QStringLiteral("001")), 0);

    checkBooksThenOwnRows("the case writes a stock row as an earlier build left it");
    conn->execBatch(QStringLiteral("INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) VALUES ('S1', 'K1', -2.7755575615628914e-17, 0, 0);"
                                   "INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) VALUES ('S1', 'K1', 'C1', 'Z1', -2.7755575615628914e-17)"));
    Document d(session(), stockCheckKind());
    fillStock(d, {{QStringLiteral("G1"), 1, 10, {{QStringLiteral("C1/Z1"), 1}}}});
    d.save();
    d.setActionOption(kFullCountOption, true);
    d.approve();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKCheckDetail WHERE OrderNo=?"), Params{d.number()}), 1);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKCheckDetailCS WHERE OrderNo=?"), Params{d.number()}), 1);
}

// Method one: a goods on two lines (a sheet imported into one that holds it) is counted once: one
// line keeps the book of the first and the counts of both, cell by cell, and the generic cell
// follows its line. Counting 40 and 50 socks of 100 leaves 90, where each line's own book would
// take 110 out. The sheet's start is the server time of its last save.
TEST_P(StockDocTest, StocktakingMethodOneCountsEachGoodsOnce)
{
    stockS1();
    Document d(forbidNegative(), stockCheckKind());
    d.newDocument();
    d.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
    d.header().post();
    int serial = 0;
    auto line = [&](const char *goods, double book, double counted, std::initializer_list<CountCell> cells) {
        appendCountLine(d, ++serial, goods, book, counted, 2.0, cells);
    };
    line("G2", 100, 40, {{"001", "001", 100, 40}});
    line("G1", 100, 10, {{"C1", "Z1", 50, 10}, {"C1", "Z2", 50, 0}});
    // the generic cell of an imported line as the window left it: counted on the line only
    line("G2", 100, 50, {{"001", "001", 100, 0}});
    line("G1", 100, 8, {{"C1", "Z1", 50, 5}, {"C2", "Z2", 0, 3}});
    const QDateTime before = session().serverTime();
    d.save();
    const QString no = d.number();
    const Dataset stored = conn->query(QStringLiteral("SELECT GoodsNo, AccountQuantity, RealQuantity, Quantity, CKAmount FROM CKCheckDetail "
                                                     "WHERE OrderNo=? ORDER BY SerialNo"),
                                       Params{no});
    QStringList shown;
    for (int r = 0; r < stored.rowCount(); ++r)
        shown << QStringLiteral("%1:%2/%3/%4/%5")
                     .arg(stored.value(r, 0).toString())
                     .arg(stored.value(r, 1).toDouble())
                     .arg(stored.value(r, 2).toDouble())
                     .arg(stored.value(r, 3).toDouble())
                     .arg(stored.value(r, 4).toDouble());
    EXPECT_EQ(shown.join(QLatin1Char(',')), QStringLiteral("G2:100/90/-10/-20,G1:100/18/-82/-164"));
    EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM CKCheck WHERE OrderNo=?"), Params{no}), -184);
    const QDateTime begun = QDateTime::fromString(text(QStringLiteral("SELECT BeginTime FROM CKCheck WHERE OrderNo=?"), Params{no}),
                                                  QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    EXPECT_TRUE(begun.isValid());
    EXPECT_LE(std::abs(begun.secsTo(before)), 5);
    d.setActionOption(kFullCountOption, false);
    d.approve();
    EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 1);
    EXPECT_EQ(stock(QStringLiteral("G2")), 90);
    EXPECT_EQ(stock(QStringLiteral("G1")), 18);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1")), 15);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), 0);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C2"), QStringLiteral("Z2")), 3);
    EXPECT_EQ(cellStock(QStringLiteral("G2"), QStringLiteral("001"), QStringLiteral("001")), 90);
    expectCellsAgree();
    d.unapprove();
    EXPECT_EQ(allStock(), QStringLiteral("S1 G1 100 | S1 G2 100 | S1 K1 5 | S1 G1 C1/Z1 50 | S1 G1 C1/Z2 50 | S1 G2 001/001 100 | S1 K1 C1/Z1 5"));
}

// Taking back a count that raised stock lowers it: refused, changing nothing, when what left the
// store since would leave a cell below zero; a cell counted as its book moves neither way.
TEST_P(StockDocTest, UndoingACountThatRaisedStockIsRefusedBelowZero)
{
    stockS1();
    Document d(forbidNegative(), stockCheckKind());
    d.newDocument();
    d.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
    d.header().post();
    appendCountLine(d, 1, "G1", 100, 110, 10, {{"C1", "Z1", 50, 60}, {"C1", "Z2", 50, 50}});
    d.save();
    d.setActionOption(kFullCountOption, false);
    d.approve();
    EXPECT_EQ(allStock(), QStringLiteral("S1 G1 110 | S1 G2 100 | S1 K1 5 | S1 G1 C1/Z1 60 | S1 G1 C1/Z2 50 | S1 G2 001/001 100 | S1 K1 C1/Z1 5"));

    // 55 of C1/Z1 lost since: 5 left there, where taking the count back would take 10
    Document loss(forbidNegative(), lossKind());
    fillStock(loss, {{QStringLiteral("G1"), 55, 10, {{QStringLiteral("C1/Z1"), 55}}}});
    loss.save();
    loss.approve();
    const QString before = allStock();
    const DbError refused = thrownBy([&] { d.unapprove(); });
    EXPECT_EQ(refused.text(), QStringLiteral("单据反审核失败！失败原因：商品\"衬衫\" 的出库数量可能使库存变为负数！\r\n\r\n如果允许负库存，请在帐套参数中设置。"));
    EXPECT_EQ(allStock(), before);
    d.load(d.number());
    EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 1);

    loss.unapprove();
    d.unapprove();
    EXPECT_EQ(allStock(), QStringLiteral("S1 G1 100 | S1 G2 100 | S1 K1 5 | S1 G1 C1/Z1 50 | S1 G1 C1/Z2 50 | S1 G2 001/001 100 | S1 K1 C1/Z1 5"));
    expectCellsAgree();
}

// No count starts or posts while till sales wait for the retail day close, whatever reaches the
// kinds: a new sheet of either method is not saved, an approval is refused; a sheet being edited
// saves. A count entry is saved only for an unapproved whole-store count.
TEST_P(StockDocTest, CountsWaitForTheTillAndEntriesForTheirCount)
{
    stockS1();
    const QString tillOpen = QStringLiteral("盘点前请先日结算您的零售数据,并且盘点时请盘确认您已停止任何业务！");
    Document one(session(), stockCheckKind());
    fillStock(one, {{QStringLiteral("G2"), 90, 20, {}}});
    one.save();
    Document whole(session(), wholeCheckKind());
    whole.load(wholeCheckWithEntry({{QStringLiteral("G2"), 90, 20, {}}}));
    // a count starts when it is saved
    EXPECT_TRUE(QDateTime::fromString(whole.header().text(QStringLiteral("BeginTime")), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());

    conn->exec(QStringLiteral("INSERT INTO QTSaleOrder (OrderNo, StoreNo, Amount, RealAmount, CashAmount, TotalFlag) VALUES ('T01-1', 'S1', 10, 10, 10, 0)"));
    conn->exec(QStringLiteral("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, Quantity, Price, Amount) VALUES ('T01-1', 1, 1, 10, 10)"));
    for (const DocumentKind *kind : {&stockCheckKind(), &wholeCheckKind()}) {
        SCOPED_TRACE(kind->moduleNo.toStdString());
        Document d(session(), *kind);
        fillStock(d, {{QStringLiteral("G2"), 90, 20, {}}});
        EXPECT_EQ(thrownBy([&] { d.save(); }).text(), tillOpen);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kind->headerTable)), 1);
    }
    const test::DatabaseSnapshot open = snapshot();
    for (Document *d : {&one, &whole}) {
        SCOPED_TRACE(d->kind().moduleNo.toStdString());
        EXPECT_EQ(thrownBy([&] { d->approve(); }).text(), tillOpen);
    }
    EXPECT_EQ(snapshot(), open);
    one.beginEdit();
    one.save();
    conn->exec(QStringLiteral("UPDATE QTSaleOrder SET TotalFlag=1"));
    whole.approve();
    EXPECT_EQ(stock(QStringLiteral("G2")), 90);

    Document late(session(), countEntryKind());
    fillStock(late, {{QStringLiteral("G2"), 5, 10, {}}}, whole.number());
    EXPECT_EQ(thrownBy([&] { late.save(); }).text(), QStringLiteral("盘点单“%1”已审核，不能再录入盘点数！").arg(whole.number()));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKSaveCheck")), 1);
    // un-approved, the count takes entries again, and shows no count until it is summed again
    whole.unapprove();
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(RealQuantity) FROM CKWholeCheckDetail WHERE OrderNo=?"), Params{whole.number()}), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(RealQuantity) FROM CKWholeCheckDetailCS WHERE OrderNo=?"), Params{whole.number()}), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT Quantity FROM CKWholeCheckDetail WHERE OrderNo=? AND GoodsNo='G2'"), Params{whole.number()}), -100);
    EXPECT_EQ(allStock(), QStringLiteral("S1 G1 100 | S1 G2 100 | S1 K1 5 | S1 G1 C1/Z1 50 | S1 G1 C1/Z2 50 | S1 G2 001/001 100 | S1 K1 C1/Z1 5"));
    EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM CKWholeCheck WHERE OrderNo=?"), Params{whole.number()}),
              num(QStringLiteral("SELECT SUM(CKAmount) FROM CKWholeCheckDetail WHERE OrderNo=?"), Params{whole.number()}));
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(CKAmount) FROM CKWholeCheckDetail WHERE OrderNo=?"), Params{whole.number()}),
              num(QStringLiteral("SELECT SUM(-AccountQuantity*CKPrice) FROM CKWholeCheckDetail WHERE OrderNo=?"), Params{whole.number()}));
    late.save();
    late.approve();
    whole.approve();
    EXPECT_EQ(stock(QStringLiteral("G2")), 95);
    EXPECT_EQ(stock(QStringLiteral("G1")), 0);
    expectCellsAgree();
}

// Method two: the whole-store count loads the store; its approval refuses without count entries
// or with an unapproved one, and otherwise posts the summed counts' differences.
TEST_P(StockDocTest, StocktakingMethodTwo)
{
    stockS1();
    Document w(session(), wholeCheckKind());
    w.newDocument();
    w.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
    w.header().post();
    LoadWholeCheckLines(w);
    ASSERT_EQ(w.lines().rowCount(), 3);
    EXPECT_EQ(w.lines().value(0, QStringLiteral("AccountQuantity")).toDouble(), 100);
    EXPECT_EQ(w.lines().value(1, QStringLiteral("RealQuantity")).toDouble(), 0);
    // G1's two cells, G2's generic cell and K1's cell
    EXPECT_EQ(w.colorSize().rowCount(), 4);
    w.save();
    const QString no = w.number();

    const DbError none = thrownBy([&] { w.approve(); });
    EXPECT_EQ(none.text(), QStringLiteral("检查有错,停止审核."));
    EXPECT_EQ(none.detail(), QStringLiteral("没有找到该单的盘点数据录入单(方法2),请先录入盘点数据！"));
    EXPECT_EQ(SummariseWholeCheck(session(), no, QStringLiteral("S1")), 1);

    // two entries: G1 counted 30 + 5 in C1/Z1 and 10 in C2/Z2 (not stocked), G2 counted 40 + 50
    Document e1(session(), countEntryKind());
    fillStock(e1, {{QStringLiteral("G1"), 40, 10, {{QStringLiteral("C1/Z1"), 30}, {QStringLiteral("C2/Z2"), 10}}},
                   {QStringLiteral("G2"), 40, 20, {}}},
              no);
    e1.save();
    const QString unapproved = thrownBy([&] { w.approve(); }).detail();
    EXPECT_EQ(unapproved, QStringLiteral("该单的盘点数据录入单(方法2)有单据未审核,请先审核！"));
    e1.approve();
    Document e2(session(), countEntryKind());
    fillStock(e2, {{QStringLiteral("G2"), 50, 20, {}}, {QStringLiteral("G1"), 5, 10, {{QStringLiteral("C1/Z1"), 5}}}}, no);
    e2.save();
    e2.approve();

    EXPECT_EQ(SummariseWholeCheck(session(), no, QStringLiteral("S1")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT RealQuantity FROM CKWholeCheckDetail WHERE OrderNo=? AND GoodsNo='G2'"), Params{no}), 90);
    EXPECT_EQ(num(QStringLiteral("SELECT Quantity FROM CKWholeCheckDetail WHERE OrderNo=? AND GoodsNo='G2'"), Params{no}), -10);
    w.load(no);
    w.approve();
    EXPECT_EQ(stock(QStringLiteral("G1")), 45);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1")), 35);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), 0);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C2"), QStringLiteral("Z2")), 10);
    EXPECT_EQ(stock(QStringLiteral("G2")), 90);
    EXPECT_EQ(stock(QStringLiteral("K1")), 0);
    expectCellsAgree();
    // a count entry changed after the summary cannot post a stale count: the approval sums again
    w.unapprove();
    e2.unapprove();
    e2.beginEdit();
    e2.lines().setValue(0, QStringLiteral("Quantity"), 60.0);
    e2.lines().setValue(1, QStringLiteral("Quantity"), 8.0);
    e2.colorSize().setValue(0, QStringLiteral("Quantity"), 8.0);
    e2.save();
    e2.approve();
    w.approve();
    EXPECT_EQ(stock(QStringLiteral("G2")), 100);
    EXPECT_EQ(stock(QStringLiteral("G1")), 48);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1")), 38);
    expectCellsAgree();
}

// The opening-stock import reads every line before it creates anything: a bad quantity refuses
// the file and creates nothing. Unknown barcodes become goods in generic colour and size only when
// the document holding their lines is saved, in the save's own transaction: a save that fails at
// any statement makes none, and known barcodes are left alone.
TEST_P(StockDocTest, OpeningStockImport)
{
    conn->exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES ('G1', '690001', 'C1', 'Z1')"));
    const QString bad = QStringLiteral("690001,5,30,衬衫\n777,x,9,新品\n");
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { ParseOpeningStockText(bad); }).text(), QStringLiteral("第2行数量“x”不是有效的数字！"));
    EXPECT_EQ(snapshot(), before);

    const QList<OpeningStockLine> lines = ParseOpeningStockText(
        QStringLiteral("690001,5,30,衬衫\r\n888,3,9.5,新品,加大\n999,2,只有三段\n111,1,5,\n888,4,9.5,新品,加大\n\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(1).name, QStringLiteral("新品,加大"));
    EXPECT_EQ(lines.at(2).price, QString());
    EXPECT_EQ(lines.at(2).name, QStringLiteral("只有三段"));
    QList<int> seen;
    const QSet<QString> unknown = UnknownBarcodes(*conn, lines, [&](int done, int) { seen << done; });
    EXPECT_EQ(unknown, (QSet<QString>{QStringLiteral("888"), QStringLiteral("999")}));
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4}));

    Document d(session(), openingStockKind());
    d.newDocument();
    d.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
    d.header().post();
    int serial = 0;
    for (const OpeningStockLine &l : lines) {
        const QString goods = unknown.contains(l.barcode) ? MakeGoodsAtSave(d, l, QStringLiteral("1001")) : QStringLiteral("G1");
        Dataset &ds = d.lines();
        ds.append();
        ds.setValue(QStringLiteral("SerialNo"), ++serial);
        ds.setValue(QStringLiteral("GoodsNo"), goods);
        ds.setValue(QStringLiteral("Quantity"), l.quantity);
        ds.post();
    }
    EXPECT_EQ(d.lines().value(1, QStringLiteral("GoodsNo")), d.lines().value(3, QStringLiteral("GoodsNo")));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JBGoods")), num(QStringLiteral("SELECT COUNT(*) FROM JBGoods WHERE BarCode IS NULL OR BarCode NOT IN ('888','999')")));
    // a failure injected into the reload after the commit leaves the document unread
    EXPECT_TRUE(failAtEveryStatement([&] { d.save(); }, {QStringLiteral("JBBill")}));
    const QString no = text(QStringLiteral("SELECT MAX(OrderNo) FROM CKInitStore"));
    d.load(no);
    const Dataset g = conn->query(QStringLiteral("SELECT GoodsNo, GoodsCode, GoodsName, SRefPrice, CSOptions, DownLogNo FROM JBGoods "
                                                 "WHERE BarCode='888'"));
    ASSERT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.text(QStringLiteral("GoodsNo")), QStringLiteral("1001000001"));
    EXPECT_EQ(g.text(QStringLiteral("GoodsCode")), QStringLiteral("888"));
    EXPECT_EQ(g.text(QStringLiteral("GoodsName")), QStringLiteral("新品,加大"));
    EXPECT_EQ(g.toDouble(QStringLiteral("SRefPrice")), 9.5);
    EXPECT_EQ(g.toInt(QStringLiteral("CSOptions")), 0);
    EXPECT_EQ(text(QStringLiteral("SELECT ColorNo || '/' || SizeNo FROM JBClothBarCode WHERE BarCode='999'")), QStringLiteral("001/001"));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JBGoods WHERE BarCode='690001' OR GoodsCode='690001'")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(d.Quantity) FROM CKInitStoreDetail d JOIN JBGoods g ON g.GoodsNo=d.GoodsNo WHERE d.OrderNo=? "
                                 "AND g.BarCode='888'"),
                  Params{no}),
              7);
    // saved again, the document makes nothing more
    d.beginEdit();
    d.save();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JBGoods WHERE BarCode IN ('888','999')")), 2);
}

// Typed decimals add up in binary with a hair over or under (0.3 - 0.1 - 0.2 leaves -2.8e-17, an
// older set may hold 24.999999999999996 for 25): with negative stock off, stock that shows as
// much as goes out goes to zero by a delivery, a loss, a transfer or a count, and shows 0, goods
// and cell alike; a real shortfall of 0.0001 is still refused and changes nothing.
TEST_P(StockDocTest, StockOfTypedDecimalsGoesOutToZeroAndAShortfallIsRefused)
{
    stockS1();
    struct Sequence {
        const char *name;
        double opening;
        QList<double> outs;  // the last one empties the stock
    };
    const Sequence sequences[] = {
        {"0.3 then 0.1 + 0.2", 0.3, {0.1, 0.2}},
        {"0.7 then 0.1 x 7", 0.7, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}},
        {"1.1 - 0.3 - 0.8", 1.1, {0.3, 0.8}},
        {"an older set's 24.999999999999996, then 25", 24.999999999999996, {25}},
    };
    enum class Path { Delivery, Loss, Transfer, Count };
    const std::pair<Path, const char *> paths[] = {{Path::Delivery, "delivery"}, {Path::Loss, "loss"}, {Path::Transfer, "transfer"}, {Path::Count, "count"}};
    int goodsCount = 0;
    // A goods of its own, kept by colour and size, with the opening stock in its cell C1/Z1.
    const auto freshGoods = [&](double opening) {
        const QString goods = QStringLiteral("N%1").arg(++goodsCount);
        conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions) VALUES (?, ?, '袜子', 10, 3)"),
                   Params{goods, QStringLiteral("N%1").arg(goodsCount, 3, 10, QLatin1Char('0'))});
        openingStock({{goods, opening, 0, {{QStringLiteral("C1/Z1"), opening}}}});
        return goods;
    };
    // q of goods out of S1 on the path, approved with negative stock off; the refusal's text, or
    // empty when it went through.
    const auto out = [&](Path path, const QString &goods, double q) {
        const QList<TestLine> lines{{goods, q, 10, {{QStringLiteral("C1/Z1"), q}}}};
        Document d(forbidNegative(), path == Path::Delivery ? salesDeliveryKind()
                                     : path == Path::Transfer ? transferKind()
                                     : path == Path::Loss     ? lossKind()
                                                              : stockCheckKind());
        if (path == Path::Delivery) {
            fill(d, 0, lines);
        } else if (path == Path::Count) {
            // counted 0 against the book as the sheet shows it
            d.newDocument();
            d.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
            d.header().post();
            appendCountLine(d, 1, goods.toLatin1().constData(), q, 0, 10, {{"C1", "Z1", q, 0}});
            d.setActionOption(kFullCountOption, false);
        } else {
            fillStock(d, lines);
        }
        d.save();
        try {
            d.approve();
        } catch (const DbError &e) {
            return e.text();
        }
        return QString();
    };
    const auto shown = [&](const QString &goods) {
        return numberToText(stock(goods)) + QLatin1Char('/') + numberToText(cellStock(goods, QStringLiteral("C1"), QStringLiteral("Z1")));
    };
    for (const auto &[path, pathName] : paths) {
        SCOPED_TRACE(pathName);
        for (const Sequence &seq : sequences) {
            SCOPED_TRACE(seq.name);
            const QString goods = freshGoods(seq.opening);
            for (int i = 0; i < seq.outs.size(); ++i) {
                const bool last = i + 1 == seq.outs.size();
                // before the last, a count's goods leave by losses
                const double q = seq.outs.at(i);
                const QString refused = path == Path::Count && !last ? out(Path::Loss, goods, q)
                                                                     : out(path, goods, path == Path::Count ? services::RoundQuantity(stock(goods)) : q);
                EXPECT_EQ(refused, QString()) << "out " << i + 1;
            }
            EXPECT_EQ(shown(goods), QStringLiteral("0/0"));
            EXPECT_LT(std::abs(stock(goods)), 1e-9);
        }
        // 0.2 on hand, 0.2001 out: refused with the goods' name, and the stock stays
        SCOPED_TRACE("a shortfall of 0.0001");
        const QString goods = freshGoods(0.3);
        EXPECT_EQ(out(Path::Loss, goods, 0.1), QString());
        const QString before = allStock();
        const QString refused = out(path, goods, 0.2001);
        EXPECT_TRUE(refused.contains(QStringLiteral("商品\"袜子\" 的出库数量可能使库存变为负数！"))) << refused.toStdString();
        EXPECT_TRUE(refused.endsWith(QStringLiteral("如果允许负库存，请在帐套参数中设置。"))) << refused.toStdString();
        EXPECT_EQ(allStock(), before);
        EXPECT_EQ(shown(goods), QStringLiteral("0.2/0.2"));
    }
    expectCellsAgree();
}

TAVRO_INSTANTIATE_ENGINES(StockDocTest);
