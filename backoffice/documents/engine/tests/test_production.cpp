#include "documentfixture.h"

#include "tavro/documents/productionkinds.h"
#include "tavro/platform/procedures.h"
#include "tavro/test/booksbalance.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

// The production documents over the document fixture's set, with the workshop D1, the product P1
// made of two M1 (cloth, cost 5) and three G2, and 100 of M1 and of G2 in S1.
class ProductionTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (IsSkipped())
            return;
        conn->execBatch(QStringLiteral(
            "INSERT INTO JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) VALUES ('D1', '01', '裁剪车间');"
            "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions, CombineFlag) VALUES ('P1', 'C001', '夹克', 0, 0, 1);"
            "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions) VALUES ('M1', 'B001', '布料', 5, 0);"
            "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('P1', 'M1', 2);"
            "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('P1', 'G2', 3)"));
        openingStock({{QStringLiteral("M1"), 100, 0, {}}, {QStringLiteral("G2"), 100, 0, {}}});
    }

    QString savePlan(double qty, Connection *on = nullptr)
    {
        Document d(session(on ? *on : *conn), masterPlanKind());
        d.newDocument();
        d.header().setValue(QStringLiteral("GoodsNo"), QStringLiteral("P1"));
        d.header().setValue(QStringLiteral("Quantity"), qty);
        d.header().setValue(QStringLiteral("FinishDate"), QDateTime(QDate(2026, 12, 31), QTime()));
        d.save();
        return d.number();
    }
    // A processing order of qty P1 in D1 with its materials scaled from the bill of materials.
    void fillManu(Document &d, double qty, const QString &plan = {})
    {
        d.newDocument();
        Dataset &h = d.header();
        h.setValue(QStringLiteral("DepartmentNo"), QStringLiteral("D1"));
        h.setValue(QStringLiteral("GoodsNo"), QStringLiteral("P1"));
        h.setValue(QStringLiteral("Quantity"), qty);
        h.setValue(QStringLiteral("BeginDate"), QDateTime(QDate(2026, 12, 1), QTime()));
        h.setValue(QStringLiteral("EndDate"), QDateTime(QDate(2026, 12, 20), QTime()));
        h.setValue(QStringLiteral("MPlanOrderNo"), plan);
        const Dataset bom = BomComponents(*conn, QStringLiteral("P1"));
        for (int r = 0; r < bom.rowCount(); ++r) {
            d.lines().append();
            d.lines().setValue(QStringLiteral("SerialNo"), r + 1);
            d.lines().setValue(QStringLiteral("GoodsNo"), bom.value(r, QStringLiteral("GoodsNo")));
            d.lines().setValue(QStringLiteral("CKPrice"), bom.value(r, QStringLiteral("CostPrice")));
            d.lines().setValue(QStringLiteral("Quantity"), bom.value(r, QStringLiteral("Quantity")).toDouble());
            d.lines().post();
        }
        ScaleMaterialLines(d.lines(), 1, qty);
    }
    QString saveManu(double qty, const QString &plan = {}, bool approve = false)
    {
        Document d(session(), manuOrderKind());
        fillManu(d, qty, plan);
        d.save();
        if (approve)
            d.approve();
        return d.number();
    }
    // A take or return from S1 to D1 of the lines proposed by a processing order (quantity
    // overrides, in line order, where given), or of typed goods lines.
    void fillMaterial(Document &d, const QString &manuNo, const QList<double> &quantities = {}, const QList<TestLine> &typed = {})
    {
        d.newDocument();
        d.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
        d.header().setValue(QStringLiteral("DepartmentNo"), QStringLiteral("D1"));
        int serial = 0;
        auto line = [&](const QString &goods, double q, double price, const QVariant &related, const QVariant &relatedSerial) {
            Dataset &l = d.lines();
            l.append();
            l.setValue(QStringLiteral("SerialNo"), ++serial);
            l.setValue(QStringLiteral("GoodsNo"), goods);
            l.setValue(QStringLiteral("Quantity"), q);
            l.setValue(QStringLiteral("CKPrice"), price);
            l.setValue(QStringLiteral("CKAmount"), q * price);
            if (l.hasField(QStringLiteral("OrderSerialNo")))
                l.setValue(QStringLiteral("OrderSerialNo"), relatedSerial);
            l.setValue(QStringLiteral("RelatedOrderNo"), related);
            l.post();
        };
        if (!manuNo.isEmpty()) {
            const Dataset m = ManuOrderMaterialLines(*conn, manuNo, &d.kind() == &returnMaterialKind());
            for (int r = 0; r < m.rowCount(); ++r)
                line(m.value(r, QStringLiteral("GoodsNo")).toString(),
                     r < quantities.size() ? quantities.at(r) : m.value(r, QStringLiteral("Quantity")).toDouble(), 5, manuNo,
                     m.value(r, QStringLiteral("SerialNo")));
        }
        for (const TestLine &t : typed)
            line(t.goodsNo, t.quantity, t.price, QVariant(), QVariant());
    }
    QString saveMaterial(const DocumentKind &kind, const QString &manuNo, const QList<double> &quantities = {}, const QList<TestLine> &typed = {},
                         Connection *on = nullptr)
    {
        Document d(session(on ? *on : *conn), kind);
        fillMaterial(d, manuNo, quantities, typed);
        d.save();
        return d.number();
    }
    // A stock-in of qty P1 at 50 into S1, finishing the processing order manuNo (may be empty).
    QString saveInStore(double qty, const QString &manuNo, Connection *on = nullptr)
    {
        Document d(session(on ? *on : *conn), inStoreKind());
        d.newDocument();
        d.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
        d.header().setValue(QStringLiteral("DepartmentNo"), QStringLiteral("D1"));
        Dataset &l = d.lines();
        l.append();
        l.setValue(QStringLiteral("SerialNo"), 1);
        l.setValue(QStringLiteral("GoodsNo"), QStringLiteral("P1"));
        l.setValue(QStringLiteral("Quantity"), qty);
        l.setValue(QStringLiteral("CKPrice"), 50.0);
        l.setValue(QStringLiteral("CKAmount"), qty * 50);
        l.setValue(QStringLiteral("RelatedOrderNo"), manuNo);
        l.post();
        d.save();
        return d.number();
    }
    // "taken M1/G2" of a processing order's lines.
    QString taken(const QString &manuNo)
    {
        const Dataset t = conn->query(QStringLiteral("SELECT TakeQuantity FROM SCManuOrderDetail WHERE OrderNo=? ORDER BY GoodsNo DESC"), Params{manuNo});
        QStringList out;
        for (int r = 0; r < t.rowCount(); ++r)
            out << QString::number(t.value(r, 0).toDouble());
        return out.join(QLatin1Char('/'));
    }
    QString store() { return QStringLiteral("%1/%2").arg(stock(QStringLiteral("M1"))).arg(stock(QStringLiteral("G2"))); }
    double planValue(const QString &no, const char *column)
    {
        return num(QStringLiteral("SELECT %1 FROM SCMPlan WHERE OrderNo=?").arg(QLatin1String(column)), Params{no});
    }
};

// Every production kind: its header, lines and colour x size tables as registered.
const DocumentKind *const kProductionKinds[] = {&masterPlanKind(), &manuOrderKind(), &takeMaterialKind(), &returnMaterialKind(), &inStoreKind()};

} // namespace

// A plan: the first blank required field refuses the save; a plan always takes the counter's
// number; approval stamps it to the second; un-approval clears the stamp and is refused once
// processing orders hold part of it. A plan is never red-reversed.
TEST_P(ProductionTest, MasterPlanLife)
{
    struct Case {
        const char *field;
        const char *message;
    };
    for (const Case &c : {Case{"OrderDate", "开单日期不能为空！"}, Case{"GoodsNo", "拆卸商品不能为空！ "}, Case{"FinishDate", "计划完工日期不能为空！ "},
                          Case{"Quantity", "计划数量不能为空！ "}}) {
        Document d(session(), masterPlanKind());
        d.newDocument();
        d.header().setValue(QStringLiteral("GoodsNo"), QStringLiteral("P1"));
        d.header().setValue(QStringLiteral("Quantity"), 5.0);
        d.header().setValue(QStringLiteral("FinishDate"), QDateTime(QDate(2026, 12, 31), QTime()));
        d.header().setValue(QLatin1String(c.field), QVariant());
        EXPECT_EQ(thrownBy([&] { d.save(); }).text(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCMPlan")), 0);

    Session manual = session();
    manual.getBillType = 2;
    Document d(manual, masterPlanKind());
    d.newDocument();
    d.header().setValue(QStringLiteral("OrderNo"), QStringLiteral("TYPED1"));
    d.header().setValue(QStringLiteral("GoodsNo"), QStringLiteral("P1"));
    d.header().setValue(QStringLiteral("Quantity"), 100.0);
    d.header().setValue(QStringLiteral("FinishDate"), QDateTime(QDate(2026, 12, 31), QTime()));
    d.save();
    const QString no = d.number();
    EXPECT_NE(no, QStringLiteral("TYPED1"));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCMPlan WHERE OrderNo=?"), Params{no}), 1);

    d.approve();
    EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 1);
    EXPECT_EQ(d.header().text(QStringLiteral("CheckMan")), QStringLiteral("张三"));
    EXPECT_EQ(d.header().value(0, QStringLiteral("CheckDate")).toDateTime().time().msec(), 0);
    EXPECT_FALSE(d.allowedActions().contains(DocAction::Red));
    EXPECT_EQ(thrownBy([&] { d.remove(); }).text(), QStringLiteral("删除单据失败！，原因：该单已审核，不允许操作！"));
    d.unapprove();
    EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 0);
    EXPECT_EQ(d.header().text(QStringLiteral("CheckMan")), QString());

    d.approve();
    // a processing order of 5 cut from it
    saveManu(5, no, true);
    EXPECT_EQ(thrownBy([&] { d.unapprove(); }).text(), QStringLiteral("该单已加工，不能反审核！"));
    EXPECT_EQ(planValue(no, "CheckFlag"), 1);
}

// Cutting from a plan of 100 with 30 in processing proposes 70 and the plan's finish date;
// approving the order adds its quantity to the plan by relative update, un-approving takes it
// off. An order whose production was received refuses un-approval; "完工" needs an approved,
// unfinished order, and un-approval clears it.
TEST_P(ProductionTest, ProcessingOrderFromPlan)
{
    const QString p = savePlan(100);
    {
        Document pd(session(), masterPlanKind());
        pd.load(p);
        pd.approve();
    }
    // 30 in processing already
    saveManu(30, p, true);
    const PlanProposal proposal = ProposeFromPlan(*conn, p);
    EXPECT_EQ(proposal.goodsNo, QStringLiteral("P1"));
    EXPECT_EQ(proposal.quantity, 70);
    EXPECT_EQ(proposal.finishDate.toDateTime().date(), QDate(2026, 12, 31));

    Document d(session(), manuOrderKind());
    fillManu(d, proposal.quantity, p);
    d.save();
    const QString no = d.number();
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(Quantity) FROM SCManuOrderDetail WHERE OrderNo=?"), Params{no}), 70 * 2 + 70 * 3);
    d.approve();
    EXPECT_EQ(planValue(p, "ManuQuantity"), 100);
    Document pd(session(), masterPlanKind());
    pd.load(p);
    EXPECT_EQ(thrownBy([&] { pd.unapprove(); }).text(), QStringLiteral("该单已加工，不能反审核！"));
    d.unapprove();
    EXPECT_EQ(planValue(p, "ManuQuantity"), 30);

    EXPECT_EQ(thrownBy([&] { FinishManuOrder(session(), no); }).text(), QStringLiteral("该单未审核，不能完工！"));
    d.approve();
    FinishManuOrder(session(), no);
    EXPECT_EQ(num(QStringLiteral("SELECT InAllFlag FROM SCManuOrder WHERE OrderNo=?"), Params{no}), 1);
    EXPECT_EQ(thrownBy([&] { FinishManuOrder(session(), no); }).text(), QStringLiteral("该单已完工，不需再完工！"));

    const QString in = saveInStore(5, no);
    Document id(session(), inStoreKind());
    id.load(in);
    id.approve();
    d.load(no);
    EXPECT_EQ(d.header().value(0, QStringLiteral("InStoreQty")).toDouble(), 5);
    EXPECT_EQ(thrownBy([&] { d.unapprove(); }).text(), QStringLiteral("该单入库，不能反审核！"));
    id.unapprove();
    d.load(no);
    d.unapprove();
    EXPECT_EQ(num(QStringLiteral("SELECT InAllFlag FROM SCManuOrder WHERE OrderNo=?"), Params{no}), 0);
    EXPECT_EQ(planValue(p, "ManuQuantity"), 30);
}

// A plan of 1 put into processing by 0.3 and 0.4: what is left is proposed and listed as the 0.3
// it is (not 1 - 0.7 = 0.30000000000000004), with its materials on the grid; cut whole, the plan
// is listed no more; the orders taken back in parts leave nothing processed, and the plan can be
// un-approved.
TEST_P(ProductionTest, APlanCutInDecimalPartsLeavesItsRestOnTheGrid)
{
    const QString p = savePlan(1);
    Document pd(session(), masterPlanKind());
    pd.load(p);
    pd.approve();
    const QStringList orders{saveManu(0.3, p, true), saveManu(0.4, p, true)};
    const auto listed = [&] {
        const Dataset lines = MrpPlannedLines(*conn);
        for (int r = 0; r < lines.rowCount(); ++r)
            if (lines.value(r, QStringLiteral("OrderNo")).toString() == p)
                return lines.value(r, QStringLiteral("Quantity"));
        return QVariant();
    };
    EXPECT_EQ(listed().toDouble(), 0.3);
    const PlanProposal proposal = ProposeFromPlan(*conn, p);
    EXPECT_EQ(proposal.quantity, 0.3);
    Document d(session(), manuOrderKind());
    fillManu(d, proposal.quantity, p);
    EXPECT_EQ(d.lines().value(0, QStringLiteral("Quantity")).toDouble(), 0.9);
    EXPECT_EQ(d.lines().value(1, QStringLiteral("Quantity")).toDouble(), 0.6);
    d.save();
    d.approve();
    EXPECT_EQ(planValue(p, "ManuQuantity"), 1);
    EXPECT_FALSE(listed().isValid());

    d.unapprove();
    for (const QString &no : orders) {
        Document o(session(), manuOrderKind());
        o.load(no);
        o.unapprove();
    }
    EXPECT_EQ(planValue(p, "ManuQuantity"), 0);
    pd.load(p);
    pd.unapprove();
    EXPECT_EQ(planValue(p, "CheckFlag"), 0);
    EXPECT_BOOKS_BALANCE(*conn);
}

// An order cut from a plan is approved only while the plan is approved, not stopped and still
// holds its quantity, whatever reached the kind; a refused approval changes nothing.
TEST_P(ProductionTest, ProcessingOrderTakesOnlyWhatItsPlanHolds)
{
    const QString plan = savePlan(100);
    Document pd(session(), masterPlanKind());
    pd.load(plan);
    const QString first = saveManu(70, plan);
    Document d(session(), manuOrderKind());
    auto refusal = [&](const QString &no) {
        d.load(no);
        const test::DatabaseSnapshot before = snapshot();
        const QString text = thrownBy([&] { d.approve(); }).text();
        EXPECT_EQ(snapshot(), before);
        return text;
    };
    const QString head = QStringLiteral("主生产计划单“%1”").arg(plan);
    EXPECT_EQ(refusal(first), head + QStringLiteral("未审核！"));
    pd.approve();
    d.load(first);
    d.approve();
    EXPECT_EQ(planValue(plan, "ManuQuantity"), 70);
    EXPECT_EQ(refusal(saveManu(40, plan)), head + QStringLiteral("只剩30未加工，不能加工40！"));
    const QString rest = saveManu(30, plan);
    conn->exec(QStringLiteral("UPDATE SCMPlan SET StopFlag=1 WHERE OrderNo=?"), Params{plan});
    EXPECT_EQ(refusal(rest), head + QStringLiteral("已停止！"));
    conn->exec(QStringLiteral("UPDATE SCMPlan SET StopFlag=0 WHERE OrderNo=?"), Params{plan});
    d.load(rest);
    d.approve();
    EXPECT_EQ(planValue(plan, "ManuQuantity"), 100);
    // the plan taken back and deleted: its orders name nothing
    for (const QString &no : {rest, first}) {
        d.load(no);
        d.unapprove();
    }
    pd.load(plan);
    pd.unapprove();
    pd.remove();
    EXPECT_EQ(refusal(first), head + QStringLiteral("不存在！"));
}

// A take or return names lines of approved, unfinished processing orders of its own workshop,
// each once; the save refuses anything else naming the line, and the approval checks again under
// the orders' lock, so an order taken back meanwhile takes nothing.
TEST_P(ProductionTest, MaterialLinesNameOpenOrdersOfTheirWorkshop)
{
    conn->exec(QStringLiteral("INSERT INTO JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) VALUES ('D2', '02', '缝纫车间')"));
    const QString draft = saveManu(10);
    const QString open = saveManu(10, {}, true);
    const QString finished = saveManu(10, {}, true);
    FinishManuOrder(session(), finished);
    struct Case {
        const char *name;
        QString manu;
        std::function<void(Document &)> change;
        QString refusal;
    };
    const Case cases[] = {
        {"unapproved", draft, {}, QStringLiteral("第1行的加工单“%1”未审核！").arg(draft)},
        {"finished", finished, {}, QStringLiteral("第1行的加工单“%1”已完工！").arg(finished)},
        {"other workshop", open, [](Document &d) { d.header().setValue(0, QStringLiteral("DepartmentNo"), QStringLiteral("D2")); },
         QStringLiteral("第1行的加工单“%1”不是本部门车间的！").arg(open)},
        {"chosen twice", open,
         [](Document &d) {
             Dataset &l = d.lines();
             const Dataset first = l;
             l.append();
             for (const QString &f : first.fieldNames())
                 l.setValue(f, first.value(0, f));
             l.setValue(QStringLiteral("SerialNo"), 3);
             l.post();
         },
         QStringLiteral("第3行的加工单“%1”已选过！").arg(open)},
    };
    for (const DocumentKind *kind : {&takeMaterialKind(), &returnMaterialKind()}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(kind->moduleNo.toStdString() + " " + c.name);
            Document d(session(), *kind);
            fillMaterial(d, c.manu, {1, 1});
            if (c.change)
                c.change(d);
            const test::DatabaseSnapshot before = snapshot();
            try {
                d.save();
                ADD_FAILURE() << "saved";
            } catch (const InvalidDocument &e) {
                EXPECT_EQ(e.text(), c.refusal);
                EXPECT_EQ(e.invalid().field, QStringLiteral("RelatedOrderNo"));
            }
            EXPECT_EQ(snapshot(), before);
        }
    }
    const QString take = saveMaterial(takeMaterialKind(), open, {1, 1});
    Document m(session(), manuOrderKind());
    m.load(open);
    m.unapprove();
    Document t(session(), takeMaterialKind());
    t.load(take);
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { t.approve(); }).text(), QStringLiteral("第1行的加工单“%1”未审核！").arg(open));
    EXPECT_EQ(snapshot(), before);
    m.approve();
    t.approve();
    EXPECT_EQ(taken(open), QStringLiteral("1/1"));
}

// The processing order's checks, first failure first.
TEST_P(ProductionTest, ProcessingOrderChecks)
{
    struct Case {
        const char *field;
        QVariant value;
        const char *message;
    };
    const Case cases[] = {
        {"OrderDate", QVariant(), "开单日期不能为空！"},
        {"DepartmentNo", QVariant(), "组部门车间不能为空！ "},
        {"GoodsNo", QVariant(), "商品不能为空！ "},
        {"Quantity", QVariant(), "生产数量不能为空！ "},
        {"BeginDate", QVariant(), "开工日期不能为空！"},
        {"EndDate", QVariant(), "完工日期不能为空！"},
        {"BeginDate", QDateTime(QDate(2026, 12, 21), QTime()), "开工日期不能大于完工日期！"},
    };
    for (const Case &c : cases) {
        Document d(session(), manuOrderKind());
        fillManu(d, 1);
        d.header().setValue(QLatin1String(c.field), c.value);
        EXPECT_EQ(thrownBy([&] { d.save(); }).text(), QString::fromUtf8(c.message)) << c.field;
    }
}

// Materials follow the product's quantity: from 1 to 10 every line is multiplied by 10, with its
// cost amount; to 0 they become 0 and stay there (nothing to scale from); blank lines stay blank.
TEST(ProductionLines, ScaleMaterialLines)
{
    Dataset lines;
    for (const char *f : {"GoodsNo", "GoodsCode", "Quantity", "CKPrice", "CKAmount"})
        lines.addField(QLatin1String(f));
    for (const auto &[goods, q] : {std::pair{"M1", 2.0}, std::pair{"G2", 3.0}, std::pair{"", 0.0}}) {
        lines.append();
        lines.setValue(QStringLiteral("GoodsNo"), QString::fromLatin1(goods));
        lines.setValue(QStringLiteral("GoodsCode"), QString::fromLatin1(goods));
        lines.setValue(QStringLiteral("Quantity"), q);
        lines.setValue(QStringLiteral("CKPrice"), 5.0);
        lines.post();
    }
    auto quantities = [&] {
        QStringList out;
        for (int r = 0; r < lines.rowCount(); ++r)
            out << QStringLiteral("%1:%2").arg(lines.value(r, QStringLiteral("Quantity")).toDouble()).arg(lines.value(r, QStringLiteral("CKAmount")).toDouble());
        return out.join(QLatin1Char(' '));
    };
    struct Step {
        double from, to;
        const char *expected;
    };
    for (const Step &s : {Step{1, 10, "20:100 30:150 0:0"}, Step{10, 0, "0:0 0:0 0:0"}, Step{0, 5, "0:0 0:0 0:0"}}) {
        ScaleMaterialLines(lines, s.from, s.to);
        EXPECT_EQ(quantities(), QString::fromLatin1(s.expected)) << s.from << " -> " << s.to;
    }
}

// A header quantity of nothing at the quantity precision is nothing to scale from: lines typed
// under a header left a hair (a plan's rest) keep what was typed, where dividing by the hair
// would make them 1e16. Scaled lines lie on the grid; the least quantity still scales.
TEST(ProductionLines, ScaleMaterialLinesFromNothingAndOntoTheGrid)
{
    const struct {
        double from, to, line, expected;
    } cases[] = {{1e-16, 5, 2, 2}, {-2.8e-17, 5, 2, 2}, {0.00004, 5, 2, 2}, {1, 1.3, 0.7, 0.91},
                 {0.0001, 2, 0.0003, 6}, {0.0001, 1, 0.0003, 3}};
    for (const auto &c : cases) {
        Dataset lines;
        for (const char *f : {"GoodsNo", "Quantity", "CKPrice", "CKAmount"})
            lines.addField(QLatin1String(f));
        lines.append();
        lines.setValue(QStringLiteral("GoodsNo"), QStringLiteral("M1"));
        lines.setValue(QStringLiteral("Quantity"), c.line);
        lines.setValue(QStringLiteral("CKPrice"), 5.0);
        lines.post();
        ScaleMaterialLines(lines, c.from, c.to);
        EXPECT_EQ(lines.value(0, QStringLiteral("Quantity")).toDouble(), c.expected) << c.from << " -> " << c.to << " of " << c.line;
    }
}

// A processing order needing 0.3 G2 and 0.2 M1, of which 0.1 each was taken: the next take
// proposes what is left on the quantity grid (0.2, not 0.19999999999999998, and 0.1), and taking
// it leaves nothing open.
TEST_P(ProductionTest, AMaterialTakeProposesWhatIsLeftOnTheGrid)
{
    const QString manu = saveManu(0.1, {}, true);
    Document t(session(), takeMaterialKind());
    t.load(saveMaterial(takeMaterialKind(), manu, {0.1, 0.1}));
    t.approve();
    const Dataset left = ManuOrderMaterialLines(*conn, manu, false);
    ASSERT_EQ(left.rowCount(), 2);
    EXPECT_EQ(left.value(0, QStringLiteral("GoodsNo")).toString(), QStringLiteral("G2"));
    EXPECT_EQ(left.value(0, QStringLiteral("Quantity")).toDouble(), 0.2);
    EXPECT_EQ(left.value(1, QStringLiteral("Quantity")).toDouble(), 0.1);
    t.load(saveMaterial(takeMaterialKind(), manu));
    t.approve();
    const Dataset none = ManuOrderMaterialLines(*conn, manu, false);
    for (int r = 0; r < none.rowCount(); ++r)
        EXPECT_EQ(none.value(r, QStringLiteral("Quantity")).toDouble(), 0.0) << r;
    EXPECT_BOOKS_BALANCE(*conn);
}

// A take of what a processing order still needs issues it from the store and counts it as
// taken; a return proposes what was taken and brings it back; un-approval undoes each, a red
// reversal of the take undoes it once. Typed lines move stock only; a line naming no existing
// order is refused.
TEST_P(ProductionTest, MaterialTakeAndReturn)
{
    const QString manu = saveManu(10, {}, true);
    EXPECT_EQ(taken(manu), QStringLiteral("0/0"));
    const QString take = saveMaterial(takeMaterialKind(), manu);
    EXPECT_EQ(num(QStringLiteral("SELECT CKAmount FROM SCTakeMaterial WHERE OrderNo=?"), Params{take}), 50 * 5);
    Document t(session(), takeMaterialKind());
    t.load(take);
    t.approve();
    EXPECT_EQ(t.header().text(QStringLiteral("CheckMan")), QStringLiteral("张三"));
    EXPECT_EQ(store(), QStringLiteral("80/70"));
    EXPECT_EQ(taken(manu), QStringLiteral("20/30"));
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(Quantity) FROM SCManuOrderDetail WHERE OrderNo=?"), Params{manu}), 50);
    const Dataset left = ManuOrderMaterialLines(*conn, manu, false);
    EXPECT_EQ(left.value(0, QStringLiteral("Quantity")).toDouble() + left.value(1, QStringLiteral("Quantity")).toDouble(), 0);

    const QString ret = saveMaterial(returnMaterialKind(), manu, {0, 5});
    Document r(session(), returnMaterialKind());
    r.load(ret);
    r.approve();
    EXPECT_EQ(store(), QStringLiteral("85/70"));
    EXPECT_EQ(taken(manu), QStringLiteral("15/30"));
    r.unapprove();
    EXPECT_EQ(store(), QStringLiteral("80/70"));
    EXPECT_EQ(taken(manu), QStringLiteral("20/30"));

    const QString red = t.redReverse();
    EXPECT_EQ(store(), QStringLiteral("100/100"));
    EXPECT_EQ(taken(manu), QStringLiteral("0/0"));
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(Quantity) FROM SCTakeMaterialDetail WHERE OrderNo=?"), Params{red}), -50);
    EXPECT_EQ(num(QStringLiteral("SELECT HasRed FROM SCTakeMaterial WHERE OrderNo=?"), Params{take}), 1);
    t.load(take);
    EXPECT_EQ(thrownBy([&] { t.redReverse(); }).text(), QStringLiteral("该单已冲红，不能再次冲红。"));

    const QString typed = saveMaterial(takeMaterialKind(), {}, {}, {{QStringLiteral("G2"), 4, 20, {}}});
    t.load(typed);
    t.approve();
    EXPECT_EQ(store(), QStringLiteral("100/96"));
    EXPECT_EQ(taken(manu), QStringLiteral("0/0"));

    Document bad(session(), returnMaterialKind());
    fillMaterial(bad, manu);
    bad.lines().setValue(0, QStringLiteral("RelatedOrderNo"), QStringLiteral("NOPE"));
    EXPECT_EQ(thrownBy([&] { bad.save(); }).text(), QStringLiteral("第1行的加工单“NOPE”不存在！"));
    Document noDept(session(), takeMaterialKind());
    fillMaterial(noDept, manu);
    noDept.header().setValue(QStringLiteral("DepartmentNo"), QVariant());
    EXPECT_EQ(thrownBy([&] { noDept.save(); }).text(), QStringLiteral("部门车间不能为空！ "));

    // The procedure's own contract, line by line: AddFlag 0 adds to the taken quantity, 1 undoes it.
    conn->call(QStringLiteral("P_UpdateManuFinishi"), Params{manu, 1, 7.0, 0});
    EXPECT_EQ(taken(manu), QStringLiteral("0/7"));
    conn->call(QStringLiteral("P_UpdateManuFinishi"), Params{manu, 1, 7.0, 1});
    EXPECT_EQ(taken(manu), QStringLiteral("0/0"));
}

// After each action a material document in memory is the stored one: its header (the stamp, its
// time and operator included, every column in the stored order) and its lines as a new load reads
// them.
TEST_P(ProductionTest, AMaterialActionLeavesTheStoredDocumentInMemory)
{
    const QString manu = saveManu(10, {}, true);
    const auto fields = [](const Dataset &ds) {
        QStringList out;
        for (int i = 0; i < ds.fieldCount(); ++i)
            out << ds.fieldName(i).toLower();
        return out;
    };
    const auto rows = [](const Dataset &ds) {
        QList<QVariantList> out;
        for (int r = 0; r < ds.rowCount(); ++r) {
            QVariantList row;
            for (int i = 0; i < ds.fieldCount(); ++i)
                row << ds.value(r, i);
            out << row;
        }
        return out;
    };
    for (const DocumentKind *kind : {&takeMaterialKind(), &returnMaterialKind()}) {
        Document d(session(), *kind);
        d.load(saveMaterial(*kind, manu, {3, 2}));
        for (const char *verb : {"approve", "unapprove", "approve again"}) {
            SCOPED_TRACE(kind->moduleNo.toStdString() + " " + verb);
            if (qstrcmp(verb, "unapprove") == 0)
                d.unapprove();
            else
                d.approve();
            Document stored(session(), *kind);
            ASSERT_TRUE(stored.load(d.number()));
            EXPECT_EQ(fields(d.header()), fields(stored.header()));
            EXPECT_EQ(rows(d.header()), rows(stored.header()));
            EXPECT_EQ(rows(d.lines()), rows(stored.lines()));
            EXPECT_FALSE(d.header().hasPendingChanges());
        }
        EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 1);
        EXPECT_EQ(d.header().text(QStringLiteral("CheckMan")), QStringLiteral("张三"));
    }
    EXPECT_BOOKS_BALANCE(*conn);
}

// Material comes back only after it left: a return brings back no more of a processing-order line
// than its approved takes less returns left there, and by a typed line no more of a goods than
// the workshop's typed takes less typed returns; a take is neither un-approved nor reversed while
// a return holds what it issued, and the refusal names that return. A refused action changes
// nothing.
TEST_P(ProductionTest, MaterialComesBackOnlyAfterItLeft)
{
    const QString manu = saveManu(5, {}, true);   // lines: G2 15, M1 10
    const QString take = saveMaterial(takeMaterialKind(), manu, {0, 10}, {{QStringLiteral("G2"), 6, 20, {}}});
    Document t(session(), takeMaterialKind());
    t.load(take);
    t.approve();
    ASSERT_EQ(taken(manu), QStringLiteral("10/0"));
    auto refusal = [&](const std::function<void()> &action) {
        const test::DatabaseSnapshot before = snapshot();
        const QString text = thrownBy(action).text();
        EXPECT_EQ(snapshot(), before);
        return text;
    };
    const QString ofOrder = QStringLiteral("商品\"[%1]%2\" 的退料数量超过了加工单“") + manu + QStringLiteral("”已领料未退料的数量（%3），不能审核！");
    const QString ofWorkshop = QStringLiteral("商品\"[%1]%2\" 的退料数量超过了本部门车间已领料未退料的数量（%3），不能审核！");
    struct Case {
        const char *name;
        QList<double> quantities;  // of the order's lines G2, M1
        QList<TestLine> typed;
        QString refusal;
    };
    const Case cases[] = {
        {"15 of the 10 taken", {0, 15}, {}, ofOrder.arg(QStringLiteral("B001"), QStringLiteral("布料"), QStringLiteral("10"))},
        {"of an order line nothing was taken of", {1, 0}, {}, ofOrder.arg(QStringLiteral("A002"), QStringLiteral("裤子"), QStringLiteral("0"))},
        {"a goods the workshop never took", {}, {{QStringLiteral("P1"), 1, 50, {}}}, ofWorkshop.arg(QStringLiteral("C001"), QStringLiteral("夹克"), QStringLiteral("0"))},
        {"more than the workshop took by typed lines", {}, {{QStringLiteral("G2"), 7, 20, {}}},
         ofWorkshop.arg(QStringLiteral("A002"), QStringLiteral("裤子"), QStringLiteral("6"))},
        {"typed, of what was taken for the order alone", {}, {{QStringLiteral("M1"), 1, 5, {}}},
         ofWorkshop.arg(QStringLiteral("B001"), QStringLiteral("布料"), QStringLiteral("0"))},
        {"an order line, then a typed line, both beyond what is held: the first of them", {0, 15}, {{QStringLiteral("G2"), 7, 20, {}}},
         ofOrder.arg(QStringLiteral("B001"), QStringLiteral("布料"), QStringLiteral("10"))},
    };
    Document r(session(), returnMaterialKind());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document d(session(), returnMaterialKind());
        fillMaterial(d, c.quantities.isEmpty() ? QString() : manu, c.quantities, c.typed);
        d.save();
        EXPECT_EQ(refusal([&] { d.approve(); }), c.refusal);
        d.remove();
    }

    // two returns of 8 against the 10 taken: the second finds 2
    const QString first = saveMaterial(returnMaterialKind(), manu, {0, 8});
    r.load(first);
    r.approve();
    r.load(saveMaterial(returnMaterialKind(), manu, {0, 8}));
    EXPECT_EQ(refusal([&] { r.approve(); }), ofOrder.arg(QStringLiteral("B001"), QStringLiteral("布料"), QStringLiteral("2")));
    const QString typedBack = saveMaterial(returnMaterialKind(), {}, {}, {{QStringLiteral("G2"), 4, 20, {}}});
    r.load(typedBack);
    r.approve();
    EXPECT_EQ(taken(manu), QStringLiteral("2/0"));
    EXPECT_EQ(store(), QStringLiteral("98/98"));

    // the take is held by the return of its order line, then by the typed one
    t.load(take);
    EXPECT_EQ(refusal([&] { t.unapprove(); }), QStringLiteral("该单的领料已有退料，请先反审核对应的退料单《%1》！").arg(first));
    t.load(take);
    EXPECT_EQ(refusal([&] { t.redReverse(); }), QStringLiteral("该单的领料已有退料，请先冲红对应的退料单《%1》！").arg(first));
    r.load(first);
    r.unapprove();
    t.load(take);
    EXPECT_EQ(refusal([&] { t.unapprove(); }), QStringLiteral("该单的领料已有退料，请先反审核对应的退料单《%1》！").arg(typedBack));
    r.load(typedBack);
    r.redReverse();
    t.load(take);
    t.unapprove();
    EXPECT_EQ(taken(manu), QStringLiteral("0/0"));
    EXPECT_EQ(store(), QStringLiteral("100/100"));
}

// An order line's hold already below zero (as a set written past the program may hold) refuses
// only a line that lowers it: a take raising it is approved and moves it, a return lowering it
// further is refused naming nothing held.
TEST_P(ProductionTest, AHoldBelowZeroRefusesOnlyWhatLowersIt)
{
    const QString manu = saveManu(5, {}, true);   // lines: G2 15, M1 10
    checkBooksThenOwnRows("the case sets the order lines' holds below zero with a statement of its own");
    conn->exec(QStringLiteral("UPDATE SCManuOrderDetail SET TakeQuantity=-2 WHERE OrderNo=?"), Params{manu});
    Document t(session(), takeMaterialKind());
    t.load(saveMaterial(takeMaterialKind(), manu, {1, 1}));
    t.approve();
    EXPECT_EQ(taken(manu), QStringLiteral("-1/-1"));
    EXPECT_EQ(store(), QStringLiteral("99/99"));

    Document r(session(), returnMaterialKind());
    r.load(saveMaterial(returnMaterialKind(), manu, {0, 1}));
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { r.approve(); }).text(),
              QStringLiteral("商品\"[B001]布料\" 的退料数量超过了加工单“%1”已领料未退料的数量（0），不能审核！").arg(manu));
    EXPECT_EQ(snapshot(), before);
}

// While the set forbids negative stock, a take that would issue more than the store holds is
// refused at the first line that would, naming the stock the lines before it left, and changes
// nothing: a goods on one line, on two typed lines, on an order line and a typed one. So is the
// un-approval of a return whose material has left the store again.
TEST_P(ProductionTest, MaterialBeyondTheStoreIsRefused)
{
    documents::Session strict = session();
    strict.minusStorage = false;
    const QString manu = saveManu(40, {}, true);   // lines: G2 120, M1 80
    const auto text = [](const char *verb, const char *goods, int stock) {
        return QStringLiteral("单据%1失败！失败原因：商品\"%2\" 的出库数量可能使库存变为负数！，该商品当前库存为%3\r\n\r\n如果允许负库存，请在帐套参数中设置。")
            .arg(QString::fromUtf8(verb), QString::fromUtf8(goods))
            .arg(stock);
    };
    struct Case {
        const char *name;
        QList<double> quantities;  // of the order's lines G2, M1; empty: no order lines
        QList<TestLine> typed;
        QString refusal;
    };
    const Case cases[] = {
        {"one line", {120, 0}, {}, text("审核", "裤子", 100)},
        {"two typed lines", {}, {{QStringLiteral("M1"), 1, 5, {}}, {QStringLiteral("G2"), 60, 20, {}}, {QStringLiteral("G2"), 50, 20, {}}},
         text("审核", "裤子", 40)},
        {"an order line and a typed one", {30, 0}, {{QStringLiteral("G2"), 80, 20, {}}}, text("审核", "裤子", 70)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document d(strict, takeMaterialKind());
        d.load(saveMaterial(takeMaterialKind(), c.quantities.isEmpty() ? QString() : manu, c.quantities, c.typed));
        const test::DatabaseSnapshot before = snapshot();
        EXPECT_EQ(thrownBy([&] { d.approve(); }).text(), c.refusal);
        EXPECT_EQ(snapshot(), before);
    }

    Document t(strict, takeMaterialKind());
    t.load(saveMaterial(takeMaterialKind(), manu, {10, 0}));
    t.approve();
    Document r(strict, returnMaterialKind());
    r.load(saveMaterial(returnMaterialKind(), manu, {4, 0}));
    r.approve();
    Document all(strict, takeMaterialKind());
    all.load(saveMaterial(takeMaterialKind(), {}, {}, {{QStringLiteral("G2"), 93, 20, {}}}));
    all.approve();
    ASSERT_EQ(store(), QStringLiteral("100/1"));
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { r.unapprove(); }).text(), text("反审核", "裤子", 1));
    EXPECT_EQ(snapshot(), before);
    EXPECT_BOOKS_BALANCE(*conn);
}

// The approval reads what the stored lines name again, whatever was written since the save: an
// order finished meanwhile, a header moved to another workshop, an order line a second line names
// with a blank after it, an order that is not there. Each is refused at its line and changes
// nothing; stored lines as the save left them pass.
TEST_P(ProductionTest, MaterialApprovalChecksTheStoredLines)
{
    conn->exec(QStringLiteral("INSERT INTO JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) VALUES ('D2', '02', '缝纫车间')"));
    struct Case {
        const char *name;
        // Changes the stored document no naming the approved order manu; returns the refusal.
        std::function<QString(const QString &table, const QString &no, const QString &manu)> change;
    };
    // The second line names the first one's order line, its order written with after added.
    const auto namedTwice = [&](const char *after) {
        return [&, after](const QString &table, const QString &no, const QString &manu) {
            conn->exec(QStringLiteral("UPDATE %1Detail SET RelatedOrderNo=RelatedOrderNo || '%2', OrderSerialNo=(SELECT MIN(OrderSerialNo) "
                                      "FROM %1Detail WHERE OrderNo=?) WHERE OrderNo=? AND SerialNo=2")
                           .arg(table, QString::fromLatin1(after)),
                       Params{no, no});
            return QStringLiteral("第2行的加工单“%1”已选过！").arg(manu);
        };
    };
    const Case cases[] = {
        {"order finished",
         [&](const QString &, const QString &, const QString &manu) {
             FinishManuOrder(session(), manu);
             return QStringLiteral("第1行的加工单“%1”已完工！").arg(manu);
         }},
        {"another workshop",
         [&](const QString &table, const QString &no, const QString &manu) {
             conn->exec(QStringLiteral("UPDATE %1 SET DepartmentNo='D2' WHERE OrderNo=?").arg(table), Params{no});
             return QStringLiteral("第1行的加工单“%1”不是本部门车间的！").arg(manu);
         }},
        {"an order line named twice, with a blank after it", namedTwice(" ")},
        {"an order line named twice in the same letters", namedTwice("")},
        {"no such order",
         [&](const QString &table, const QString &no, const QString &) {
             conn->exec(QStringLiteral("UPDATE %1Detail SET RelatedOrderNo='NONE' WHERE OrderNo=? AND SerialNo=2").arg(table), Params{no});
             return QStringLiteral("第2行的加工单“NONE”不存在！");
         }},
    };
    for (const DocumentKind *kind : {&takeMaterialKind(), &returnMaterialKind()}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(kind->moduleNo.toStdString() + " " + c.name);
            const QString manu = saveManu(5, {}, true);
            Document d(session(), *kind);
            d.load(saveMaterial(*kind, manu, {1, 1}));
            const QString refusal = c.change(kind->headerTable, d.number(), manu);
            const test::DatabaseSnapshot before = snapshot();
            EXPECT_EQ(thrownBy([&] { d.approve(); }).text(), refusal);
            EXPECT_EQ(snapshot(), before);
        }
    }
    const QString manu = saveManu(5, {}, true);
    Document d(session(), takeMaterialKind());
    d.load(saveMaterial(takeMaterialKind(), manu, {1, 2}));
    d.approve();
    EXPECT_EQ(taken(manu), QStringLiteral("2/1"));
}

// While the set forbids negative stock, a material return into a store that holds no row of its
// goods makes the row at the goods' cost, its value following; taking it back leaves the row at
// nothing, still at that cost.
TEST_P(ProductionTest, MaterialMakesAStockRowAtItsGoodsCost)
{
    conn->exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S2', '02', '二仓')"));
    documents::Session strict = session();
    strict.minusStorage = false;
    Document t(strict, takeMaterialKind());
    t.load(saveMaterial(takeMaterialKind(), {}, {}, {{QStringLiteral("M1"), 1, 5, {}}, {QStringLiteral("G2"), 5, 20, {}}}));
    t.approve();
    Document r(strict, returnMaterialKind());
    fillMaterial(r, {}, {}, {{QStringLiteral("M1"), 1, 5, {}}, {QStringLiteral("G2"), 3, 20, {}}});
    r.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S2"));
    r.save();
    const auto row = [&](const QString &goods) {
        const Dataset d = conn->query(QStringLiteral("SELECT Quantity, CostPrice, Amount FROM CKCurrStore WHERE StoreNo='S2' AND GoodsNo=?"), Params{goods});
        return d.isEmpty() || d.value(0, 1).isNull() || d.value(0, 2).isNull()
            ? QStringLiteral("none")
            : QStringLiteral("%1 at %2 = %3").arg(d.toDouble(QStringLiteral("Quantity"))).arg(d.toDouble(QStringLiteral("CostPrice"))).arg(d.toDouble(QStringLiteral("Amount")));
    };
    r.approve();
    EXPECT_EQ(row(QStringLiteral("G2")), QStringLiteral("3 at 20 = 60"));
    EXPECT_EQ(row(QStringLiteral("M1")), QStringLiteral("1 at 5 = 5"));
    EXPECT_BOOKS_BALANCE(*conn);
    r.unapprove();
    EXPECT_EQ(row(QStringLiteral("G2")), QStringLiteral("0 at 20 = 0"));
    EXPECT_EQ(store(), QStringLiteral("99/95"));
}

// A line naming a line its order does not have (as a set written past the program may hold)
// moves no order line; the other lines move theirs, at approval and back at un-approval.
TEST_P(ProductionTest, ALineNamingNoOrderLineMovesNone)
{
    const QString manu = saveManu(5, {}, true);   // lines: G2 15, M1 10
    checkBooksThenOwnRows("the case points stored lines at an order line that is not there");
    for (const DocumentKind *kind : {&takeMaterialKind(), &returnMaterialKind()}) {
        SCOPED_TRACE(kind->moduleNo.toStdString());
        Document d(session(), *kind);
        d.load(saveMaterial(*kind, manu, {1, 2}));
        conn->exec(QStringLiteral("UPDATE %1Detail SET OrderSerialNo=99 WHERE OrderNo=? AND SerialNo=2").arg(kind->headerTable), Params{d.number()});
        if (kind == &returnMaterialKind()) {
            Document t(session(), takeMaterialKind());
            t.load(saveMaterial(takeMaterialKind(), manu, {3, 3}));
            t.approve();
        }
        const QString before = taken(manu);
        d.load(d.number());
        d.approve();
        const QString moved = kind == &takeMaterialKind() ? QStringLiteral("0/1") : QStringLiteral("3/2");
        EXPECT_EQ(taken(manu), moved);
        d.load(d.number());
        d.unapprove();
        EXPECT_EQ(taken(manu), before);
    }
}

// A take whose two lines name one order line, as a set from before each order line could be named
// once may hold: its undo compares the order line with both lines together and takes both back.
TEST_P(ProductionTest, LinesSharingAnOrderLineAreUndoneTogether)
{
    const QString manu = saveManu(5, {}, true);   // lines: G2 15, M1 10
    Document t(session(), takeMaterialKind());
    t.load(saveMaterial(takeMaterialKind(), manu, {3, 4}));
    t.approve();
    ASSERT_EQ(taken(manu), QStringLiteral("4/3"));
    EXPECT_BOOKS_BALANCE(*conn);
    // the M1 line names the G2 order line too, and the order lines hold what the lines took
    conn->exec(QStringLiteral("UPDATE SCTakeMaterialDetail SET OrderSerialNo=(SELECT OrderSerialNo FROM SCTakeMaterialDetail WHERE OrderNo=? "
                              "AND SerialNo=1) WHERE OrderNo=? AND SerialNo=2"),
               Params{t.number(), t.number()});
    conn->exec(QStringLiteral("UPDATE SCManuOrderDetail SET TakeQuantity=CASE WHEN GoodsNo='G2' THEN 7 ELSE 0 END WHERE OrderNo=?"), Params{manu});
    ASSERT_EQ(taken(manu), QStringLiteral("0/7"));

    // 3 of the 7 back: 4 are left, less than the two lines together, though more than either
    Document r(session(), returnMaterialKind());
    r.load(saveMaterial(returnMaterialKind(), manu, {3, 0}));
    r.approve();
    t.load(t.number());
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { t.unapprove(); }).text(), QStringLiteral("该单的领料已有退料，请先反审核对应的退料单《%1》！").arg(r.number()));
    EXPECT_EQ(snapshot(), before);
    r.unapprove();
    t.load(t.number());
    t.unapprove();
    EXPECT_EQ(taken(manu), QStringLiteral("0/0"));
    EXPECT_EQ(store(), QStringLiteral("100/100"));
}

// A processing order whose stock-ins of 0.1 and 0.2 were both taken back holds nothing in and is
// un-approved.
TEST_P(ProductionTest, AnOrderWhoseDecimalStockInsWereTakenBackUnapproves)
{
    const QString manu = saveManu(1, {}, true);
    QStringList ins;
    for (double q : {0.1, 0.2}) {
        Document d(session(), inStoreKind());
        d.load(saveInStore(q, manu));
        d.approve();
        ins << d.number();
    }
    EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM SCManuOrder WHERE OrderNo=?"), Params{manu}), 0.3);
    for (const QString &no : ins) {
        Document d(session(), inStoreKind());
        d.load(no);
        d.unapprove();
    }
    EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM SCManuOrder WHERE OrderNo=?"), Params{manu}), 0);
    Document m(session(), manuOrderKind());
    m.load(manu);
    m.unapprove();
    EXPECT_EQ(num(QStringLiteral("SELECT CheckFlag FROM SCManuOrder WHERE OrderNo=?"), Params{manu}), 0);
}

// A stock-in names approved processing orders only, at save and again at approval under the
// orders' lock; an order that approved stock-ins name, in red or not, is neither un-approved nor
// deleted. Making more than was ordered stays allowed.
TEST_P(ProductionTest, StockInNeedsAnApprovedOrder)
{
    const QString draft = saveManu(5);
    EXPECT_EQ(thrownBy([&] { saveInStore(2, draft); }).text(), QStringLiteral("第1行的加工单“%1”未审核！").arg(draft));

    const QString manu = saveManu(5, {}, true);
    const QString in = saveInStore(8, manu);
    Document m(session(), manuOrderKind());
    m.load(manu);
    m.unapprove();
    Document d(session(), inStoreKind());
    d.load(in);
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { d.approve(); }).text(), QStringLiteral("第1行的加工单“%1”未审核！").arg(manu));
    EXPECT_EQ(snapshot(), before);

    m.load(manu);
    m.approve();
    d.load(in);
    d.approve();
    EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM SCManuOrder WHERE OrderNo=?"), Params{manu}), 8);
    m.load(manu);
    EXPECT_EQ(thrownBy([&] { m.unapprove(); }).text(), QStringLiteral("该单入库，不能反审核！"));
    d.redReverse();
    m.load(manu);
    EXPECT_EQ(thrownBy([&] { m.unapprove(); }).text(), QStringLiteral("该单已有生产入库单《%1》，不能反审核！").arg(in));
    EXPECT_EQ(num(QStringLiteral("SELECT CheckFlag FROM SCManuOrder WHERE OrderNo=?"), Params{manu}), 1);

    // An order taken back past the program, as a set from before these rules may hold.
    checkBooksThenOwnRows("the case takes an order's approval back with a statement of its own");
    conn->exec(QStringLiteral("UPDATE SCManuOrder SET CheckFlag=0 WHERE OrderNo=?"), Params{manu});
    m.load(manu);
    EXPECT_EQ(thrownBy([&] { m.remove(); }).text(), QStringLiteral("删除单据失败！，原因：该单已有生产入库单《%1》，不能删除！").arg(in));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCManuOrderDetail WHERE OrderNo=?"), Params{manu}), 2);
}

// Two workstations at once: a return approved while another un-approves the take it draws on, a
// processing order un-approved while another approves a stock-in naming it. The second waits
// for the first and is refused by what the first left.
TEST_P(ProductionTest, MaterialAndStockInChecksHoldAgainstAnotherWorkstation)
{
    const QString manu = saveManu(5, {}, true);
    Document t(session(), takeMaterialKind());
    const QString take = saveMaterial(takeMaterialKind(), manu, {0, 10});
    t.load(take);
    t.approve();
    const QString ret = saveMaterial(returnMaterialKind(), manu, {0, 4});
    Document r(session(), returnMaterialKind());
    r.load(ret);
    auto raised = raceWorkstations([&] { r.approve(); }, [&](Connection &c) {
        Document other(session(c), takeMaterialKind());
        other.load(take);
        other.unapprove();
    });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->text(), QStringLiteral("该单的领料已有退料，请先反审核对应的退料单《%1》！").arg(ret));

    EXPECT_EQ(taken(manu), QStringLiteral("6/0"));

    // an order no material names
    const QString bare = saveManu(5, {}, true);
    const QString in = saveInStore(2, bare);
    Document m(session(), manuOrderKind());
    m.load(bare);
    raised = raceWorkstations([&] { m.unapprove(); }, [&](Connection &c) {
        Document other(session(c), inStoreKind());
        other.load(in);
        other.approve();
    });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->text(), QStringLiteral("第1行的加工单“%1”未审核！").arg(bare));
}

// The books-balance check sees production: a processing-order line's taken quantity against its
// approved takes less returns and below zero, a workshop that got back by typed lines more than
// it took by them, an approved stock-in naming an order that is not approved.
TEST_P(ProductionTest, BooksBalanceSeesProduction)
{
    const QString manu = saveManu(2, {}, true);   // G2 6, M1 4
    Document t(session(), takeMaterialKind());
    t.load(saveMaterial(takeMaterialKind(), manu));
    t.approve();
    Document in(session(), inStoreKind());
    in.load(saveInStore(2, manu));
    in.approve();
    ASSERT_EQ(test::booksBalanceFaults(*conn), std::vector<QString>{});
    const QString m1 = QStringLiteral("SCManuOrderDetail %1 line 2 (M1): ").arg(manu);
    const struct {
        const char *what;
        QString sql, found;
    } cases[] = {
        {"taken moved past the documents", QStringLiteral("UPDATE SCManuOrderDetail SET TakeQuantity=TakeQuantity+1 WHERE GoodsNo='M1'"),
         m1 + QStringLiteral("taken material differs from the approved takes less returns: TakeQuantity 5, takes - returns 4")},
        {"taken below zero", QStringLiteral("UPDATE SCManuOrderDetail SET TakeQuantity=-1 WHERE GoodsNo='M1'"),
         m1 + QStringLiteral("taken material below zero: TakeQuantity -1, at least 0")},
        {"a return of more than was taken",
         QStringLiteral("INSERT INTO SCReturnMaterial (OrderNo, DepartmentNo, StoreNo, CheckFlag) VALUES ('TL9', 'D1', 'S1', 1);"
                        "INSERT INTO SCReturnMaterialDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES ('TL9', 1, 'M1', 5)"),
         QStringLiteral("workshop D1 goods M1: workshop returned more material than it took by lines naming no order: takes - returns -5, "
                        "at least 0")},
        {"the stock-in's order taken back", QStringLiteral("UPDATE SCManuOrder SET CheckFlag=0"),
         QStringLiteral("SCInStoreOrder %1 line 1 (%2): approved stock-in names a processing order that is not approved").arg(in.number(), manu)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Transaction tr(*conn);
        conn->execBatch(c.sql);
        const std::vector<QString> faults = test::booksBalanceFaults(*conn);
        tr.rollback();
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const QString &f) { return f.contains(c.found); }))
            << QStringList(faults.begin(), faults.end()).join(QLatin1Char('\n')).toStdString();
    }
}

// The stock-in books the goods at CKPrice, recomputes the cost, lets the stock procedure stamp it
// and counts the quantity received on the processing order; un-approval and red reversal undo it.
TEST_P(ProductionTest, ProductionStockIn)
{
    const QString manu = saveManu(10, {}, true);
    const QString no = saveInStore(4, manu);
    Document d(session(), inStoreKind());
    d.load(no);
    EXPECT_EQ(d.header().value(0, QStringLiteral("Quantity")).toDouble(), 4);
    EXPECT_EQ(d.header().value(0, QStringLiteral("CKAmount")).toDouble(), 200);
    d.approve();
    EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 1);
    EXPECT_EQ(d.header().text(QStringLiteral("CheckMan")), QStringLiteral("张三"));
    EXPECT_EQ(stock(QStringLiteral("P1")), 4);
    EXPECT_EQ(num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='P1'")), 50);
    EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM SCManuOrder WHERE OrderNo=?"), Params{manu}), 4);
    d.unapprove();
    EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 0);
    EXPECT_EQ(stock(QStringLiteral("P1")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM SCManuOrder WHERE OrderNo=?"), Params{manu}), 0);
    d.approve();
    const QString red = d.redReverse();
    EXPECT_EQ(stock(QStringLiteral("P1")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM SCManuOrder WHERE OrderNo=?"), Params{manu}), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT Quantity FROM SCInStoreOrder WHERE OrderNo=?"), Params{red}), -4);
    EXPECT_EQ(text(QStringLiteral("SELECT Memo FROM SCInStoreOrder WHERE OrderNo=?"), Params{red}), QStringLiteral("冲红单据[") + no + QLatin1Char(']'));
    // a copy of it keeps nothing of the cost its approval found
    Document original(session(), inStoreKind());
    original.load(no);
    expectCopyKeepsNoCost(original);

    Document empty(session(), inStoreKind());
    empty.newDocument();
    empty.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
    EXPECT_EQ(thrownBy([&] { empty.save(); }).text(), QStringLiteral("单据明细不能为空！ "));
    empty.header().setValue(QStringLiteral("StoreNo"), QVariant());
    EXPECT_EQ(thrownBy([&] { empty.save(); }).text(), QStringLiteral("仓库不能为空！ "));
}

// A failure at any statement of any action of a production document leaves the account set as
// it was.
TEST_P(ProductionTest, EveryActionLeavesNothingBehindOnFailure)
{
    auto failEvery = [this](const std::function<void()> &action, const QStringList &ignored = {}) { failAtEveryStatement(action, ignored); };
    const QString plan = savePlan(50);
    {
        Document pd(session(), masterPlanKind());
        pd.load(plan);
        pd.approve();
    }
    const QString manu = saveManu(10, plan, true);
    // what the return brings back was taken first
    Document held(session(), takeMaterialKind());
    held.load(saveMaterial(takeMaterialKind(), manu, {3, 4}));
    held.approve();
    for (const DocumentKind *kind : kProductionKinds) {
        SCOPED_TRACE(kind->moduleNo.toStdString());
        Document d(session(), *kind);
        failEvery([&] {
            if (kind == &masterPlanKind()) {
                d.newDocument();
                d.header().setValue(QStringLiteral("GoodsNo"), QStringLiteral("P1"));
                d.header().setValue(QStringLiteral("Quantity"), 5.0);
                d.header().setValue(QStringLiteral("FinishDate"), QDateTime(QDate(2026, 12, 31), QTime()));
            } else if (kind == &manuOrderKind()) {
                fillManu(d, 3, plan);
            } else if (kind == &inStoreKind()) {
                d.newDocument();
                d.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
                d.lines().append();
                d.lines().setValue(QStringLiteral("SerialNo"), 1);
                d.lines().setValue(QStringLiteral("GoodsNo"), QStringLiteral("P1"));
                d.lines().setValue(QStringLiteral("Quantity"), 2.0);
                d.lines().setValue(QStringLiteral("CKPrice"), 40.0);
                d.lines().setValue(QStringLiteral("RelatedOrderNo"), manu);
                d.lines().post();
            } else {
                fillMaterial(d, manu, {3, 4});
            }
            d.save();
        }, {QStringLiteral("JBBill")});
        const QString no = text(QStringLiteral("SELECT MAX(OrderNo) FROM %1").arg(kind->headerTable));
        failEveryAction(d, no);
        if (HasFailure())
            return;
    }
    failEvery([&] { FinishManuOrder(session(), manu); });
}

// Two workstations acting on one production document at once: it takes effect once and the
// second gets the refusal of the state the first left. Two processing orders of one plan
// approved at once both count on the plan.
TEST_P(ProductionTest, ActionsOnOneDocumentTakeEffectOnce)
{
    const QString plan = savePlan(50);
    {
        Document pd(session(), masterPlanKind());
        pd.load(plan);
        pd.approve();
    }
    const QString manu = saveManu(10, plan, true);
    // what the return brings back was taken first
    Document held(session(), takeMaterialKind());
    held.load(saveMaterial(takeMaterialKind(), manu, {1, 1}));
    held.approve();
    auto snapshotOf = [&] { return store() + QLatin1Char(' ') + taken(manu) + QLatin1Char(' ') + QString::number(planValue(plan, "ManuQuantity")); };
    for (const DocumentKind *kind : kProductionKinds) {
        SCOPED_TRACE(kind->moduleNo.toStdString());
        QString no;
        if (kind == &masterPlanKind())
            no = savePlan(5);
        else if (kind == &manuOrderKind())
            no = saveManu(2, plan);
        else if (kind == &inStoreKind())
            no = saveInStore(2, manu);
        else
            no = saveMaterial(*kind, manu, {1, 1});
        const QString start = snapshotOf();
        auto race = [&](const std::function<void(Document &)> &action) { return raceOnDocument(*kind, no, action); };
        EXPECT_EQ(race([](Document &d) { d.approve(); }), QStringLiteral("该单已审核，不能再次审核。"));
        EXPECT_EQ(race([](Document &d) { d.unapprove(); }), QStringLiteral("该单未审核，不能反审核。"));
        EXPECT_EQ(snapshotOf(), start);
    }

    const QString a = saveManu(3, plan), b = saveManu(4, plan);
    std::atomic<int> failures{0};
    auto approveOn = [&](const QString &no) {
        Connection c;
        c.open(tavro::test::paramsFor(engine(), dbName));
        try {
            Document d(session(c), manuOrderKind());
            d.load(no);
            d.approve();
        } catch (const DbError &) {
            ++failures;
        }
    };
    std::thread ta(approveOn, a), tb(approveOn, b);
    ta.join();
    tb.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(planValue(plan, "ManuQuantity"), 10 + 3 + 4);
}

// A bill that would make a goods contain itself, directly or through any depth, is refused and
// nothing changes; a component twice is refused; a good bill replaces the old one. A cycle stored
// anyway is listed once and not followed: the expansion ends.
TEST_P(ProductionTest, BillsOfMaterialsNeverContainThemselves)
{
    conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CombineFlag) VALUES ('X1', 'C002', '套装', 1)"));
    conn->exec(QStringLiteral("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('X1', 'P1', 1)"));
    struct Case {
        const char *parent;
        QStringList components;
        const char *refusal;  // empty: saved
    };
    const Case cases[] = {
        {"P1", {QStringLiteral("P1")}, "商品“夹克”已包含本商品，不能作为它的物料！"},
        {"M1", {QStringLiteral("G2"), QStringLiteral("P1")}, "商品“夹克”已包含本商品，不能作为它的物料！"},
        {"M1", {QStringLiteral("X1")}, "商品“套装”已包含本商品，不能作为它的物料！"},
        {"P1", {QStringLiteral("M1"), QStringLiteral("M1")}, "商品布料 已存在！"},
        {"M1", {QStringLiteral("G1")}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parent);
        const test::DatabaseSnapshot before = snapshot();
        QList<BomLine> lines;
        for (const QString &g : c.components)
            lines << BomLine{g, 2, 5.0};
        if (QString::fromUtf8(c.refusal).isEmpty()) {
            SaveBom(*conn, QLatin1String(c.parent), lines);
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JBGoodsCombine WHERE GoodsNo=?"), Params{QLatin1String(c.parent)}), lines.size());
            EXPECT_EQ(num(QStringLiteral("SELECT CombineFlag FROM JBGoods WHERE GoodsNo=?"), Params{QLatin1String(c.parent)}), 1);
        } else {
            EXPECT_EQ(thrownBy([&] { SaveBom(*conn, QLatin1String(c.parent), lines); }).text(), QString::fromUtf8(c.refusal));
            EXPECT_EQ(snapshot(), before);
        }
    }

    auto tree = [&](const QList<BomNode> &nodes) {
        QStringList out;
        for (const BomNode &n : nodes)
            out << QString(n.depth, QLatin1Char('.')) + n.goodsNo + (n.cycle ? QStringLiteral("!") : QString());
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(tree(ExpandBom(*conn)), QStringLiteral("M1 .G1 P1 .G2 .M1 ..G1 X1 .P1 ..G2 ..M1 ...G1"));
    EXPECT_EQ(tree(ExpandBom(*conn, QStringLiteral("C00"), QStringLiteral("套"))), QStringLiteral("X1 .P1 ..G2 ..M1 ...G1"));
    // A cycle written past the editor: G1 made of X1.
    conn->exec(QStringLiteral("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('G1', 'X1', 1)"));
    EXPECT_EQ(tree(ExpandBom(*conn, QStringLiteral("C002"))), QStringLiteral("X1 .P1 ..G2 ..M1 ...G1 ....X1!"));
    const QList<BomNode> nodes = ExpandBom(*conn, QStringLiteral("C002"));
    FillBomScratch(*conn, nodes);
    FillBomScratch(*conn, nodes);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM AA")), nodes.size());
    EXPECT_EQ(text(QStringLiteral("SELECT L FROM AA WHERE GoodsNo='X1' ORDER BY L")), QStringLiteral("00"));

    SaveBom(*conn, QStringLiteral("X1"), {});
    EXPECT_EQ(tree(ExpandBom(*conn, QStringLiteral("C002"))), QString());
}

// The projection applies the flows in order; where the balance would fall below zero (or below
// the safety stock) a suggestion the day before brings it back exactly.
TEST(ProductionPlanning, ProjectBalance)
{
    const QDateTime d1(QDate(2026, 12, 10), QTime()), d2(QDate(2026, 12, 15), QTime());
    auto out = [](const char *no, const QDateTime &d, double q) { return PlanFlow{d, QStringLiteral("销售订单"), QLatin1String(no), 1, q}; };
    auto in = [](const char *no, const QDateTime &d, double q) { return PlanFlow{d, QStringLiteral("生产单"), QLatin1String(no), 0, q}; };
    struct Case {
        const char *name;
        double opening, safety;
        QList<PlanFlow> flows;
        const char *expected;
    };
    const QList<Case> cases = {
        {"opening 10, out 15 then 5", 10, 0, {out("A", d1, 15), out("B", d2, 5)},
         "建议生产 12-09 5 | A 12-10 15 | 建议生产 12-14 5 | B 12-15 5"},
        {"enough stock", 30, 0, {out("A", d1, 15), in("M", d1, 2), out("B", d2, 5)}, "A 12-10 15 | M 12-10 2 | B 12-15 5"},
        {"below the safety stock, an inflow short of it", 3, 5, {in("M", d1, 1)}, "建议生产 12-09 1 | M 12-10 1"},
        {"no flows", 1, 5, {}, ""},
        {"stock exactly covering 0.1 + 0.2", 0.3, 0, {out("A", d1, 0.1), out("B", d2, 0.2)}, "A 12-10 0.1 | B 12-15 0.2"},
        {"0.7 short after 0.1 + 0.2 in", 0, 0, {in("M", d1, 0.1), in("N", d1, 0.2), out("A", d2, 1)},
         "M 12-10 0.1 | N 12-10 0.2 | 建议生产 12-14 0.7 | A 12-15 1"},
    };
    for (const Case &c : cases) {
        QStringList rows;
        for (const PlanFlow &f : ProjectBalance(c.opening, c.safety, c.flows))
            rows << QStringLiteral("%1 %2 %3").arg(f.orderNo.isEmpty() ? f.orderName : f.orderNo, f.workDate.toString(QStringLiteral("MM-dd"))).arg(f.quantity);
        EXPECT_EQ(rows.join(QStringLiteral(" | ")), QString::fromUtf8(c.expected)) << c.name;
    }
}

// Plans from sales-order lines: the open lines of goods made by a bill of materials are listed,
// the ticked ones become plans and leave the list; a failure anywhere creates no plan at all.
// The consolidation suggests production before the flows that need it, confirmation makes plans
// and keeps only the later run's projection; its scratch rows are the connection's own. The MRP
// run records the ticked planned lines under one number.
TEST_P(ProductionTest, PlanningFromSalesOrders)
{
    openingStock({{QStringLiteral("P1"), 10, 0, {}}});
    conn->execBatch(QStringLiteral(
        "UPDATE JBStore SET MrpFlag=1 WHERE StoreNo='S1';"
        "INSERT INTO XSOrder (OrderNo, OrderDate, DeliveryDate, ClientNo, CheckFlag) VALUES ('SO1', '2026-12-01 00:00:00', '2026-12-10 00:00:00', 'CL1', 1);"
        "INSERT INTO XSOrder (OrderNo, OrderDate, DeliveryDate, ClientNo, CheckFlag) VALUES ('SO2', '2026-12-01 00:00:00', '2026-12-15 00:00:00', 'CL1', 1);"
        "INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES ('SO1', 1, 'P1', 15);"
        "INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES ('SO1', 2, 'G2', 4);"
        "INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES ('SO2', 1, 'P1', 5)"));
    const QDate from(2026, 12, 1), to(2026, 12, 31);
    Dataset lines = OpenSalesOrderLines(*conn, from, to);
    ASSERT_EQ(lines.rowCount(), 2);   // G2 is made of nothing
    EXPECT_EQ(lines.value(0, QStringLiteral("PQuantity")).toDouble(), 15);
    EXPECT_EQ(OpenSalesOrderLines(*conn, from, to, QStringLiteral("SO2")).rowCount(), 1);
    EXPECT_EQ(OpenSalesOrderLines(*conn, QDate(2026, 12, 11), to).rowCount(), 1);

    // the consolidation over both orders: 10 on hand, 15 out on the 10th, 5 on the 15th
    for (int r = 0; r < lines.rowCount(); ++r)
        lines.setValue(r, QStringLiteral("btSelect"), 1);
    auto dates = [](const Dataset &sug) {
        QStringList out;
        for (int r = 0; r < sug.rowCount(); ++r)
            out << sug.value(r, QStringLiteral("WorkDate")).toDateTime().toString(QStringLiteral("MM-dd")) + QLatin1Char(' ')
                    + QString::number(sug.value(r, QStringLiteral("Quantity")).toDouble());
        return out.join(QStringLiteral(" | "));
    };
    EXPECT_EQ(dates(RunRequirementConsolidation(session(), lines, false)), QStringLiteral("12-09 5 | 12-14 5"));
    if (engine() == tavro::test::Engine::PostgreSQL) {
        // another workstation has no rows of this run
        auto other = openSecond();
        EXPECT_THROW(other->query(QStringLiteral("SELECT COUNT(*) FROM TempMRPGoods")), DbError);
    }
    const QStringList plans = ConfirmRequirementConsolidation(session(), lines);
    EXPECT_EQ(plans.size(), 2);
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(Quantity) FROM SCMPlan WHERE Memo='由销售订单需求整合生成'")), 10);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM XSOrderDetail WHERE PlanFlag=1")), 2);
    const double confirmed = num(QStringLiteral("SELECT COUNT(*) FROM SCMrpPlanBala WHERE IsZhengHe=1"));
    EXPECT_EQ(confirmed, 5);   // opening, two suggestions, two flows
    // a later run of SO2 alone (SO1 left out) replaces the confirmed projection
    lines.setValue(0, QStringLiteral("btSelect"), 0);
    EXPECT_EQ(dates(RunRequirementConsolidation(session(), lines, false)), QString());
    ConfirmRequirementConsolidation(session(), lines);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCMrpPlanBala WHERE IsZhengHe=1")), 2);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCMrpPlanBala WHERE IsZhengHe=0")), 0);

    // plan generation: all or nothing
    conn->exec(QStringLiteral("UPDATE XSOrderDetail SET PlanFlag=0"));
    lines = OpenSalesOrderLines(*conn, from, to);
    for (int r = 0; r < lines.rowCount(); ++r)
        lines.setValue(r, QStringLiteral("btSelect"), 1);
    const double before = num(QStringLiteral("SELECT COUNT(*) FROM SCMPlan"));
    failAtEveryStatement([&] { CreatePlansFromSalesLines(session(), lines); }, {QStringLiteral("JBBill")});
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCMPlan")), before + 2);
    EXPECT_EQ(text(QStringLiteral("SELECT SaleORder FROM SCMPlan WHERE Memo='由销售订单转主生产计划单生成' AND SOQuantity=5")), QStringLiteral("SO2"));
    EXPECT_EQ(OpenSalesOrderLines(*conn, from, to).rowCount(), 0);

    // the MRP run: approved plans with quantity still to put into processing
    checkBooksThenOwnRows("the plans are approved and put into processing by rows of the case's own");
    conn->exec(QStringLiteral("UPDATE SCMPlan SET CheckFlag=1, ManuQuantity=1 WHERE SaleORder='SO1'"));
    Dataset planned = MrpPlannedLines(*conn);
    ASSERT_EQ(planned.rowCount(), 1);
    EXPECT_EQ(planned.value(0, QStringLiteral("Quantity")).toDouble(), 14);
    const QString header = RecordMrpRun(session(), planned);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCMrpDetail WHERE OrderNo=?"), Params{header}), 0);
    planned.setValue(0, QStringLiteral("btSelect"), 1);
    const QString run = RecordMrpRun(session(), planned);
    EXPECT_NE(run, header);
    EXPECT_EQ(num(QStringLiteral("SELECT Quantity FROM SCMrpDetail WHERE OrderNo=? AND OrderName='计划生产需求'"), Params{run}), 14);
    EXPECT_EQ(RecordMrpRun(session(), Dataset()), QString());
}

// One run over several goods keeps each goods' flows, stock and safety stock apart, and the
// flows the run reads for all its goods at once are those the procedure gives for each goods.
TEST_P(ProductionTest, ConsolidationOfSeveralGoodsKeepsTheirFlowsApart)
{
    openingStock({{QStringLiteral("P1"), 10, 0, {}}});
    conn->execBatch(QStringLiteral(
        "UPDATE JBStore SET MrpFlag=1 WHERE StoreNo='S1';"
        "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions, CombineFlag, MinStorage) VALUES ('P2', 'C002', '风衣', 0, 0, 1, 4);"
        "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('P2', 'M1', 1);"
        "INSERT INTO SCManuOrder (OrderNo, OrderDate, DepartmentNo, GoodsNo, Quantity, InStoreQty, EndDate, CheckFlag) "
        "VALUES ('MO1', '2026-12-01 00:00:00', 'D1', 'P2', 3, 0, '2026-12-11 00:00:00', 1);"
        "INSERT INTO XSOrder (OrderNo, OrderDate, DeliveryDate, ClientNo, CheckFlag) VALUES ('SO1', '2026-12-01 00:00:00', '2026-12-10 00:00:00', 'CL1', 1);"
        "INSERT INTO XSOrder (OrderNo, OrderDate, DeliveryDate, ClientNo, CheckFlag) VALUES ('SO3', '2026-12-01 00:00:00', '2026-12-12 00:00:00', 'CL1', 1);"
        "INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES ('SO1', 1, 'P1', 15);"
        "INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES ('SO3', 1, 'P2', 8)"));
    Dataset lines = OpenSalesOrderLines(*conn, QDate(2026, 12, 1), QDate(2026, 12, 31));
    ASSERT_EQ(lines.rowCount(), 2);
    for (int r = 0; r < lines.rowCount(); ++r)
        lines.setValue(r, QStringLiteral("btSelect"), 1);
    // The run, its confirmation and the MRP run each leave nothing behind when any statement fails.
    Dataset sug;
    failAtEveryStatement([&] { sug = RunRequirementConsolidation(session(), lines, true); });
    QStringList out;
    for (int r = 0; r < sug.rowCount(); ++r)
        out << sug.value(r, QStringLiteral("GoodsCode")).toString() + QLatin1Char(' ')
                + sug.value(r, QStringLiteral("WorkDate")).toDateTime().toString(QStringLiteral("MM-dd")) + QLatin1Char(' ')
                + QString::number(sug.value(r, QStringLiteral("Quantity")).toDouble());
    // P1: 10 on hand, 15 out; P2: nothing on hand below a safety stock of 4, 3 in, then 8 out.
    EXPECT_EQ(out.join(QStringLiteral(" | ")), QStringLiteral("C001 12-09 5 | C002 12-10 1 | C002 12-11 8"));
    EXPECT_EQ(num(QStringLiteral("SELECT Quantity FROM SCMrpPlanBala WHERE GoodsNo='P2' AND OrderName='期初库存'")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCMrpPlanBala WHERE IsSafe=1")), num(QStringLiteral("SELECT COUNT(*) FROM SCMrpPlanBala")));

    const auto flowsOf = [&](const Dataset &d, const QString &goods) {
        QStringList rows;
        for (int r = 0; r < d.rowCount(); ++r)
            if (goods.isEmpty() || d.value(r, QStringLiteral("GoodsNo")).toString() == goods)
                rows << d.value(r, QStringLiteral("OrderNo")).toString() + QLatin1Char('/') + QString::number(d.value(r, QStringLiteral("Quantity")).toDouble());
        return rows;
    };
    const ProcedureCall all = conn->call(QStringLiteral("P_MrpCalSCPlan"), Params{QString()});
    for (const char *g : {"P1", "P2"}) {
        const ProcedureCall one = conn->call(QStringLiteral("P_MrpCalSCPlan"), Params{QString::fromLatin1(g)});
        EXPECT_EQ(flowsOf(*one.rows, QString()), flowsOf(*all.rows, QString::fromLatin1(g))) << g;
    }
    EXPECT_EQ(flowsOf(*all.rows, QStringLiteral("P2")), (QStringList{QStringLiteral("MO1/3"), QStringLiteral("SO3/8")}));

    failAtEveryStatement([&] { ConfirmRequirementConsolidation(session(), lines); }, {QStringLiteral("JBBill")});
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCMPlan WHERE Memo='由销售订单需求整合生成'")), 3);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCMrpPlanBala WHERE IsZhengHe=0")), 0);
    conn->exec(QStringLiteral("UPDATE SCMPlan SET CheckFlag=1"));
    Dataset planned = MrpPlannedLines(*conn);
    ASSERT_EQ(planned.rowCount(), 3);
    for (int r = 0; r < planned.rowCount(); ++r)
        planned.setValue(r, QStringLiteral("btSelect"), 1);
    failAtEveryStatement([&] { RecordMrpRun(session(), planned); }, {QStringLiteral("JBBill")});
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCMrpDetail")), 3);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SCMrp")), 1);
}

TAVRO_INSTANTIATE_ENGINES(ProductionTest);

// An order that approved takes or returns name, in red or not, is neither un-approved nor deleted:
// edited or gone, it would lose the taken quantities they posted to its lines.
TEST_P(ProductionTest, AnOrderStaysWhileMaterialNamesIt)
{
    const QString manu = saveManu(10, {}, true);
    Document t(session(), takeMaterialKind());
    t.load(saveMaterial(takeMaterialKind(), manu));
    t.approve();
    const QString take = t.number();
    Document m(session(), manuOrderKind());
    for (const bool red : {false, true}) {
        SCOPED_TRACE(red ? "take in red" : "take");
        if (red) {
            t.load(take);
            t.redReverse();
        }
        m.load(manu);
        const test::DatabaseSnapshot before = snapshot();
        EXPECT_EQ(thrownBy([&] { m.unapprove(); }).text(), QStringLiteral("该单已有领料单《%1》，不能反审核！").arg(take));
        EXPECT_EQ(snapshot(), before);
    }
    checkBooksThenOwnRows("the case takes an order's approval back with a statement of its own");
    conn->exec(QStringLiteral("UPDATE SCManuOrder SET CheckFlag=0 WHERE OrderNo=?"), Params{manu});
    m.load(manu);
    EXPECT_EQ(thrownBy([&] { m.remove(); }).text(), QStringLiteral("删除单据失败！，原因：该单已有领料单《%1》，不能删除！").arg(take));
}
