#include "documentfixture.h"

#include "tavro/documents/purchasing.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class DocumentLifeTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (!IsSkipped())
            stockUp();
    }
    bool has(const Document &d, DocAction a) { return d.allowedActions().contains(a); }
};

} // namespace

// Save, approve, red reversal and un-approval of every kind in every settlement mode: the actions
// the document allows follow its state, goods and colour x size stock agree after each step, and
// every action writes its one log line.
TEST_P(DocumentLifeTest, RoundTripOfEveryKind)
{
    // An advance on each side for the prepaid returns to give back.
    approvedMoney(supplierPaymentKind(), 2, 1000, QStringLiteral("AC1"));
    approvedMoney(customerReceiptKind(), 2, 1000, QStringLiteral("AC1"));
    for (const DocumentKind *kind : tradeKinds()) {
        for (int mode : {0, 1, 2, 3}) {
            SCOPED_TRACE(kind->moduleNo.toStdString() + " mode " + std::to_string(mode));
            const QString start = stockTotals();
            Document d(session(), *kind);
            fill(d, mode, kLines, 50);
            EXPECT_EQ(d.allowedActions(), (QList<DocAction>{DocAction::Save, DocAction::Cancel, DocAction::Copy}));
            d.save();
            const QString no = d.number();
            EXPECT_TRUE(has(d, DocAction::Approve) && has(d, DocAction::Edit) && has(d, DocAction::Delete));
            EXPECT_FALSE(has(d, DocAction::Red) || has(d, DocAction::Unapprove));

            d.approve();
            EXPECT_EQ(log.last(), QStringLiteral("审核[") + kind->caption + QStringLiteral(" ]完毕,单据编号为(") + no + QLatin1Char(')'));
            EXPECT_TRUE(has(d, DocAction::Red) && has(d, DocAction::Unapprove));
            EXPECT_FALSE(has(d, DocAction::Approve) || has(d, DocAction::Edit) || has(d, DocAction::Delete));
            EXPECT_EQ(stockTotals(), cellTotals());
            // Orders move stock by their settlement mode; warehouse documents always do, expenses
            // and receipts never.
            const bool byMode = conn->columnNames(kind->headerTable).contains(QStringLiteral("SettleTypeFlag"), Qt::CaseInsensitive);
            const bool moves = goodsKind(*kind) && (!byMode || mode == 1 || mode == 3);
            EXPECT_EQ(stockTotals() != start, moves);

            d.unapprove();
            EXPECT_EQ(stockTotals(), start);
            EXPECT_EQ(cellTotals(), start);
            d.approve();
            const QString red = d.redReverse();
            EXPECT_EQ(d.number(), red);
            EXPECT_EQ(d.headerFlag(QStringLiteral("RedFlag")), 1);
            EXPECT_FALSE(has(d, DocAction::Red) || has(d, DocAction::Unapprove));
            // the reversal takes back goods and colour x size stock alike
            EXPECT_EQ(stockTotals(), start);
            EXPECT_EQ(cellTotals(), start);
            if (!kind->csTable.isEmpty())
                EXPECT_EQ(num(QStringLiteral("SELECT SUM(Quantity) FROM %1 WHERE OrderNo=?").arg(kind->csTable), Params{red}), -10);
        }
    }
}

// Lines in the half-cent band, however they came (here typed unrounded, as an import would), are
// stored on the money grid, and the document's amount is their sum on it: one figure for every
// reader. A sales delivery and a purchase receipt move their partner's balance by that figure.
TEST_P(DocumentLifeTest, EveryKindKeepsItsLinesAndItsAmountOnTheMoneyGrid)
{
    // 3 x 4.75165 = 14.25495 (stored 14.255, read 14.26), 1 x 10.00499 = 10.00499 (10.005, 10.01)
    const QList<TestLine> lines = {{QStringLiteral("G1"), 3, 4.75165, {{QStringLiteral("C1/Z1"), 1}, {QStringLiteral("C1/Z2"), 2}}},
                                   {QStringLiteral("G2"), 1, 10.00499, {}}};
    int checked = 0;
    for (const DocumentKind *kind : tradeKinds()) {
        SCOPED_TRACE(kind->moduleNo.toStdString());
        const auto sums = kind->headerSums;
        const bool amountSum = std::any_of(sums.cbegin(), sums.cend(), [](const auto &p) { return p.first == QLatin1String("Amount"); });
        if (!amountSum)
            continue;
        const QString balance = kind->side == DocumentKind::Side::Sale ? QStringLiteral("NeedRecive") : QStringLiteral("NeedPay");
        const double before = partner(*kind, balance);
        Document d(session(), *kind);
        fill(d, 0, lines);
        d.save();
        const Dataset stored = conn->query(QStringLiteral("SELECT * FROM %1 WHERE %2=? ORDER BY SerialNo").arg(kind->lineTable, kind->keyField),
                                           Params{d.number()});
        ASSERT_EQ(stored.rowCount(), 2);
        EXPECT_EQ(stored.value(0, QStringLiteral("Amount")).toDouble(), 14.255);
        EXPECT_EQ(stored.value(1, QStringLiteral("Amount")).toDouble(), 10.005);
        for (const QString &goods : {QStringLiteral("BuyAmount"), QStringLiteral("SaleAmount")})
            if (stored.hasField(goods))
                EXPECT_EQ(stored.value(0, goods).toDouble(), 14.255) << goods.toStdString();
        const double amount = num(QStringLiteral("SELECT Amount FROM %1 WHERE %2=?").arg(kind->headerTable, kind->keyField), Params{d.number()});
        EXPECT_EQ(amount, 24.26);
        d.approve();
        if (kind == &salesDeliveryKind() || kind == &warehousePurchaseKind())
            EXPECT_DOUBLE_EQ(partner(*kind, balance) - before, 24.26);
        ++checked;
    }
    EXPECT_GE(checked, 8);
}

// Copy-as-new of a stored document and of one being edited: lines numbered 1..n with their
// colour x size rows, nothing approved or generated, and the copy saves as a new document.
TEST_P(DocumentLifeTest, CopyAsNew)
{
    for (const DocumentKind *kind : tradeKinds()) {
        if (!goodsKind(*kind))
            continue;  // lines of goods with their colour x size rows
        SCOPED_TRACE(kind->moduleNo.toStdString());
        // a stored, approved order whose lines were numbered with gaps (a deleted line)
        Document d(session(), *kind);
        fill(d, 1, kLines);
        d.lines().setValue(1, QStringLiteral("SerialNo"), 7);
        d.save();
        const QString no = d.number();
        d.approve();
        EXPECT_EQ(d.copyAsNew(), 2);
        EXPECT_EQ(d.editState(), Document::EditState::New);
        EXPECT_NE(d.number(), no);
        EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 0);
        EXPECT_EQ(d.header().text(QStringLiteral("CheckMan")), QString());
        for (const QString &link : kind->linkFields)
            EXPECT_EQ(d.header().text(link), QString());
        EXPECT_EQ(d.lines().value(1, QStringLiteral("SerialNo")).toInt(), 2);
        d.save();
        const QString copy = d.number();
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OrderNo=?").arg(kind->csTable), Params{copy}), 2);
        EXPECT_EQ(num(QStringLiteral("SELECT MAX(SerialNo) FROM %1 WHERE OrderNo=?").arg(kind->lineTable), Params{copy}), 2);

        // a copy taken while editing carries the edits, and lines added afterwards follow it
        d.beginEdit();
        d.lines().setValue(0, QStringLiteral("Quantity"), 4.0);
        const int last = d.copyAsNew();
        d.lines().append();
        d.lines().setValue(QStringLiteral("SerialNo"), last + 1);
        d.lines().setValue(QStringLiteral("GoodsNo"), QStringLiteral("G2"));
        d.lines().setValue(QStringLiteral("Quantity"), 1.0);
        d.lines().post();
        d.save();
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OrderNo=?").arg(kind->lineTable), Params{d.number()}), 3);
        EXPECT_EQ(num(QStringLiteral("SELECT Quantity FROM %1 WHERE OrderNo=? AND SerialNo=1").arg(kind->lineTable), Params{d.number()}), 4);
        EXPECT_EQ(num(QStringLiteral("SELECT Quantity FROM %1 WHERE OrderNo=? AND SerialNo=1").arg(kind->lineTable), Params{copy}), 10);
    }
}

// Values no column can hold and keys nothing names are refused at save and nothing is stored;
// the refusal names the line and the field.
TEST_P(DocumentLifeTest, BadValuesAreRefusedNamingLineAndField)
{
    struct Case {
        Invalid::Part part;
        const char *field;
        QVariant value;
        const char *message;
    };
    const QString longMemo(100000, QLatin1Char('x'));
    const Case cases[] = {
        {Invalid::Part::Lines, "Quantity", QStringLiteral("NaN"), "第2行“数量”的值“NaN”不是有效的数字！"},
        {Invalid::Part::Lines, "Quantity", QStringLiteral("inf"), "第2行“数量”的值“inf”不是有效的数字！"},
        {Invalid::Part::Lines, "Price", QStringLiteral("1e999"), "第2行“单价”的值“1e999”不是有效的数字！"},
        {Invalid::Part::Lines, "Price", QStringLiteral("abc"), "第2行“单价”的值“abc”不是有效的数字！"},
        {Invalid::Part::Lines, "Quantity", std::numeric_limits<double>::quiet_NaN(), "第2行“数量”的值“nan”不是有效的数字！"},
        {Invalid::Part::ColorSize, "Quantity", QStringLiteral("1e999"), "第1行“数量”的值“1e999”不是有效的数字！"},
        // beyond the range of a shop's figures, as text or as a number
        {Invalid::Part::Lines, "Price", 1e20, "第2行“单价”的值“1e+20”超出了范围，不能超过99999999！"},
        {Invalid::Part::Lines, "Quantity", QStringLiteral("-100000000"), "第2行“数量”的值“-100000000”超出了范围，不能超过99999999！"},
        {Invalid::Part::ColorSize, "Quantity", 1e9, "第1行“数量”的值“1000000000”超出了范围，不能超过99999999！"},
        {Invalid::Part::Lines, "GoodsNo", QStringLiteral("NOPE"), "第2行的商品“NOPE”不存在！"},
        {Invalid::Part::ColorSize, "ColorNo", QStringLiteral("CX"), "第1行的颜色“CX”不存在！"},
        {Invalid::Part::ColorSize, "SizeNo", QStringLiteral("ZX"), "第1行的尺码“ZX”不存在！"},
        {Invalid::Part::Header, "StoreNo", QStringLiteral("SX"), "仓库“SX”不存在！"},
        {Invalid::Part::Header, "Memo", longMemo, "“备注”超过了200个字符！"},
        {Invalid::Part::Lines, "Memo", longMemo, "第2行“备注”超过了200个字符！"},
    };
    for (const DocumentKind *kind : tradeKinds()) {
        if (!goodsKind(*kind))
            continue;  // the cases are goods lines and their cells
        for (const Case &c : cases) {
            SCOPED_TRACE(kind->moduleNo.toStdString() + " " + c.field + " " + c.message);
            const test::DatabaseSnapshot before = snapshot({QStringLiteral("JBBill")});
            Document d(session(), *kind);
            fill(d, 1, kLines);
            Dataset &ds = c.part == Invalid::Part::Header ? d.header() : c.part == Invalid::Part::Lines ? d.lines() : d.colorSize();
            const int row = c.part == Invalid::Part::Lines ? 1 : 0;
            ds.setValue(row, QLatin1String(c.field), c.value);
            try {
                d.save();
                ADD_FAILURE() << "saved";
            } catch (const InvalidDocument &e) {
                EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
                EXPECT_EQ(e.invalid().field.toLower(), QString::fromLatin1(c.field).toLower());
                EXPECT_EQ(e.invalid().part, c.part);
                EXPECT_EQ(e.invalid().row, row);
            }
            EXPECT_EQ(snapshot({QStringLiteral("JBBill")}), before);
        }
        // the partner is named by the kind's own caption
        Document d(session(), *kind);
        fill(d, 0, kLines);
        const bool sale = kind->side == DocumentKind::Side::Sale;
        d.header().setValue(0, sale ? QStringLiteral("ClientNo") : QStringLiteral("SupplierNo"), QStringLiteral("P'X"));
        EXPECT_EQ(thrownBy([&] { d.save(); }).text(), (sale ? QStringLiteral("客户") : QStringLiteral("供应商")) + QStringLiteral("“P'X”不存在！"));
        // blanks and number texts in number columns are stored as no value and as numbers
        d.header().setValue(0, sale ? QStringLiteral("ClientNo") : QStringLiteral("SupplierNo"), sale ? QStringLiteral("CL1") : QStringLiteral("SP1"));
        d.lines().setValue(0, QStringLiteral("Quantity"), QStringLiteral(" 7.5 "));
        d.lines().setValue(0, QStringLiteral("TaxRate"), QString());
        d.save();
        EXPECT_EQ(num(QStringLiteral("SELECT Quantity FROM %1 WHERE OrderNo=? AND SerialNo=1").arg(kind->lineTable), Params{d.number()}), 7.5);
    }
}

// The user log stores texts as written: a quote in a refusal is not doubled.
TEST_P(DocumentLifeTest, LogTextsAreStoredAsWritten)
{
    const QString text = Document::actionLogText(QStringLiteral("审核"), QStringLiteral("进货订单"), QStringLiteral("P'1"), QStringLiteral("商品\"A'B\""));
    EXPECT_EQ(text, QStringLiteral("审核[进货订单]发生错误,单据编号为(P'1,原因:商品\"A'B\""));
}

TAVRO_INSTANTIATE_ENGINES(DocumentLifeTest);

namespace {

class BoundDocumentTest : public DocumentTest {};

// A document over datasets its caller owns (a window's) reads, saves and reloads them in place,
// through module SQL texts with their "%s" condition slot; moved, it keeps that binding.
TEST_P(BoundDocumentTest, ActionsWorkOnTheCallersDatasets)
{
    Dataset header, lines, cs;
    Document d(session(), purchaseOrderKind(), header, lines, cs);
    fill(d, 0, kLines);
    EXPECT_EQ(&d.header(), &header);
    EXPECT_EQ(header.rowCount(), 1);
    lines.append();  // a blank grid row: the save leaves it out
    lines.post();
    d.save();
    const QString no = d.number();
    EXPECT_EQ(header.text(QStringLiteral("OrderNo")), no);
    EXPECT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHOrderDetail WHERE OrderNo=?"), Params{no}), 2);

    // Module SQL texts with names beside the codes, the condition in their "%s".
    d.setSelects(QStringLiteral("SELECT a.*, b.SupplierName FROM JHOrder a LEFT JOIN JBSupplier b ON a.SupplierNo=b.SupplierNo WHERE %s"),
                 QStringLiteral("SELECT a.*, g.GoodsCode FROM JHOrderDetail a LEFT JOIN JBGoods g ON a.GoodsNo=g.GoodsNo WHERE %s "
                                "ORDER BY a.SerialNo DESC"),
                 QString(), QStringLiteral("a.OrderNo"), QStringLiteral("a.OrderNo"));
    Document moved(std::move(d));
    ASSERT_TRUE(moved.load(no));
    EXPECT_EQ(&moved.lines(), &lines);
    EXPECT_FALSE(header.text(QStringLiteral("SupplierName")).isEmpty());
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(lines.value(0, QStringLiteral("GoodsCode")).toString(), QStringLiteral("A002"));  // the text's own order
    EXPECT_EQ(cs.rowCount(), 2);

    moved.approve();
    EXPECT_EQ(header.toInt(QStringLiteral("CheckFlag")), 1);
}

// Under an action's lock only the program's own texts are read: an operator's header text (here one
// the guard refuses) is left for the re-read after the action, and the action works on the table's
// own row; a shipped text is read there as it is, with what only the program may read.
TEST_P(BoundDocumentTest, UnderAnActionsLockOnlyTheProgramsOwnTextsAreRead)
{
    Dataset header, lines, cs;
    Document d(session(), purchaseOrderKind(), header, lines, cs);
    fill(d, 0, kLines);
    d.save();
    const QString no = d.number();
    const auto checked = [&] { return num(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo=?"), Params{no}); };

    d.setSelects(QStringLiteral("DELETE FROM JHOrder WHERE %s"), QString(), QString(), QStringLiteral("a.OrderNo"));
    d.approve();
    EXPECT_EQ(checked(), 1);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHOrder WHERE OrderNo=?"), Params{no}), 1);
    EXPECT_TRUE(header.isEmpty());   // the re-read through the refused text shows nothing

    const QString onlyTheProgram = engine() == test::Engine::SQLite
                                       ? QStringLiteral("length(replace(printf('%.*c', 7000000, 'x'), 'x', 'xx'))")
                                       : QStringLiteral("(SELECT count(*) FROM pg_catalog.pg_authid)");
    d.setSelects(QStringLiteral("SELECT a.*, ") + onlyTheProgram + QStringLiteral(" AS Extra FROM JHOrder a WHERE %s"), QString(), QString(),
                 QStringLiteral("a.OrderNo"), {}, {}, {SqlSource::Program, SqlSource::Operator, SqlSource::Operator});
    ASSERT_TRUE(d.load(no));
    d.unapprove();
    EXPECT_EQ(checked(), 0);
    EXPECT_GT(header.toInt(QStringLiteral("Extra")), 0);
}

TAVRO_INSTANTIATE_ENGINES(BoundDocumentTest);

} // namespace
