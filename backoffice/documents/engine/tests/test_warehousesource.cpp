/*
 * Runs the same warehouse take-over rules over two sides, purchase receipt and sales delivery,
 * described by one table of kinds, field names and captions. The fixture stores an approved order
 * and takes a new warehouse document over from it. The tests then change the document, or the
 * order's row directly in the database, and compare the exact refusal text, picker condition or
 * stored prepayment. An order has to be saved before a document can be taken over from it, and the
 * take-over comes before the change, so refusals arise in save or approve and not in the fill.
 */
#include "documentfixture.h"

#include "tavro/documents/purchasing.h"
#include "tavro/documents/salestakeover.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

// One side's warehouse document and the documents it takes over.
struct Side {
    const char *name;
    // The kinds are held as accessor functions, so each use calls side.kind(), side.order() or
    // side.ret() to reach table names.
    const DocumentKind &(*kind)();
    const DocumentKind &(*order)();
    const DocumentKind &(*ret)();
    bool (*fill)(Document &, const QString &);
    const char *partnerField, *otherPartner;
    const char *orderCaption, *returnCaption, *partnerCaption, *verb;
    // True where a prepayment is stored only with a document settled at approval. It is true for
    // the receipt alone, so the picker test also uses it to tell the sides apart.
    bool prepaySettledOnly;
};

const QList<Side> &sides()
{
    // Built once, on the first call, and returned by reference; the order of values must follow
    // the members of Side.
    static const QList<Side> list = {
        {"receipt", warehousePurchaseKind, purchaseOrderKind, purchaseReturnKind, FillFromSourceOrder, "SupplierNo", "SP2", "进货订单",
         "进货退回单", "供应商", "入库", true},
        {"delivery", salesDeliveryKind, salesOrderKind, salesReturnKind, FillDeliveryFromOrder, "ClientNo", "CL2", "销售订单", "销售退回单",
         "客户", "出库", false},
    };
    return list;
}

class WarehouseSourceTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A skip in the base SetUp only leaves that function, so this one must stop too before it
        // uses conn.
        if (IsSkipped())
            return;
        // A second supplier, client and store, so that a document can name an existing one that is
        // not its source's.
        conn->exec(QStringLiteral("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName) VALUES ('SP2', '02', '供应商乙')"));
        conn->exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES ('CL2', 'KH02', '客户乙')"));
        conn->exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S2', '02', '分仓')"));
        stockUp();
    }
    // An order of the side with a prepayment of pre (mode 2), approved unless said otherwise.
    QString order(const Side &side, double pre = 0, bool approve = true)
    {
        Document o(session(), side.order());
        // A prepayment switches the mode: pre 50 gives mode 2 with 50, pre 0 gives mode 0.
        fill(o, pre != 0 ? 2 : 0, kLines, pre);
        o.save();
        if (approve)
            o.approve();
        return o.number();
    }
    // A new warehouse document of the side taken over from source.
    Document takeOver(const Side &side, const QString &source)
    {
        Document d(session(), side.kind());
        d.newDocument();
        // Type 1 names the order table as the source's. It is set before the fill; the last
        // refusal case changes it to 2, the return table.
        d.header().setValue(0, QStringLiteral("InOutTypeNo"), 1);
        // An expectation and not an assertion, because a fatal assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(side.fill(d, source));
        d.header().setValue(0, QStringLiteral("RePayType"), QStringLiteral("AC1"));
        return d;
    }
};

} // namespace

// Save and approval accept only a source the picker offers: approved, open, unreversed, of the
// document's partner and store and of the table its type names. The picker's condition comes
// from the same kind.
TEST_P(WarehouseSourceTest, SaveAndApprovalRefuseASourceThePickerWouldNotOffer)
{
    for (const Side &side : sides()) {
        SCOPED_TRACE(side.name);
        const QString partner = QLatin1String(side.partnerField);
        // Builds the common start of each refusal. For a receipt the unapproved case reads
        // 该单引用的进货订单《number》未审核或已冲红，不能入库！
        auto named = [](const char *caption, const QString &no) {
            return QStringLiteral("该单引用的") + QString::fromUtf8(caption) + QStringLiteral("《") + no + QStringLiteral("》");
        };
        const QString verb = QString::fromUtf8(side.verb);
        struct Case {
            const char *what;
            std::function<void(Document &, const QString &)> change;  // of the document or its source
            // Takes the source number as an argument because the order is made only when the case
            // runs.
            std::function<QString(const QString &)> refusal;
        };
        // The lambdas capture locals of this loop pass by reference, so the list must not outlive
        // the pass.
        const QList<Case> cases = {
            {"unapproved source",
             [&](Document &, const QString &no) {
                 // Written straight to the stored order, past the open document, so save has to
                 // read the source's state again to refuse it. The table name is formatted in
                 // because only values can be bound.
                 conn->exec(QStringLiteral("UPDATE %1 SET CheckFlag=0 WHERE OrderNo=?").arg(side.order().headerTable), Params{no});
             },
             [&](const QString &no) { return named(side.orderCaption, no) + QStringLiteral("未审核或已冲红，不能") + verb + QStringLiteral("！"); }},
            {"reversed source",
             [&](Document &, const QString &no) {
                 conn->exec(QStringLiteral("UPDATE %1 SET HasRed=1 WHERE OrderNo=?").arg(side.order().headerTable), Params{no});
             },
             [&](const QString &no) { return named(side.orderCaption, no) + QStringLiteral("未审核或已冲红，不能") + verb + QStringLiteral("！"); }},
            {"stopped source",
             [&](Document &, const QString &no) {
                 conn->exec(QStringLiteral("UPDATE %1 SET StopFlag=1 WHERE OrderNo=?").arg(side.order().headerTable), Params{no});
             },
             [&](const QString &no) { return named(side.orderCaption, no) + QStringLiteral("已终止，不能再") + verb + QStringLiteral("！"); }},
            {"other partner", [&](Document &d, const QString &) { d.header().setValue(0, partner, QLatin1String(side.otherPartner)); },
             [&](const QString &no) {
                 return named(side.orderCaption, no) + QStringLiteral("不是该") + QString::fromUtf8(side.partnerCaption) + QStringLiteral("的单据！");
             }},
            {"other store", [&](Document &d, const QString &) { d.header().setValue(0, QStringLiteral("StoreNo"), QStringLiteral("S2")); },
             [&](const QString &no) { return named(side.orderCaption, no) + QStringLiteral("不是该仓库的单据！"); }},
            {"an order under the return type", [&](Document &d, const QString &) { d.header().setValue(0, QStringLiteral("InOutTypeNo"), 2); },
             [&](const QString &no) { return named(side.returnCaption, no) + QStringLiteral("不存在！"); }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const QString source = order(side);
            Document d = takeOver(side, source);
            c.change(d, source);
            const DbError e = thrownBy([&] { d.save(); });
            EXPECT_EQ(e.text(), c.refusal(source));
            // A refused save must leave no header row that refers to the source.
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillOrderNo=?").arg(side.kind().headerTable), Params{source}), 0);
            conn->exec(QStringLiteral("UPDATE %1 SET CheckFlag=1, HasRed=0, StopFlag=0 WHERE OrderNo=?").arg(side.order().headerTable), Params{source});
        }

        // Saved while offered; reversed by another workstation before approval: refused then.
        const QString source = order(side);
        Document d = takeOver(side, source);
        d.save();
        conn->exec(QStringLiteral("UPDATE %1 SET HasRed=1 WHERE OrderNo=?").arg(side.order().headerTable), Params{source});
        // The document passed the check at save, so this refusal shows that approval checks the
        // source again.
        EXPECT_EQ(thrownBy([&] { d.approve(); }).text(),
                  named(side.orderCaption, source) + QStringLiteral("未审核或已冲红，不能") + verb + QStringLiteral("！"));
        EXPECT_EQ(num(QStringLiteral("SELECT COALESCE(CheckFlag,0) FROM %1 WHERE OrderNo=?").arg(side.kind().headerTable), Params{d.number()}), 0);
        conn->exec(QStringLiteral("UPDATE %1 SET HasRed=0 WHERE OrderNo=?").arg(side.order().headerTable), Params{source});
        // The same Document object is approved after its failed attempt, once the source is open
        // again; the refusal was not final.
        d.approve();
        EXPECT_EQ(num(QStringLiteral("SELECT CheckFlag FROM %1 WHERE OrderNo=?").arg(side.kind().headerTable), Params{d.number()}), 1);
    }
}

// The pickers' conditions: the header's partner and store quoted, approved open sources only;
// without either, every approved open source.
TEST_P(WarehouseSourceTest, PickerConditionsComeFromTheKinds)
{
    for (const Side &side : sides()) {
        SCOPED_TRACE(side.name);
        const QString partner = QLatin1String(side.partnerField);
        Document d(session(), side.kind());
        d.newDocument();
        auto condition = [&] { return side.prepaySettledOnly ? SourcePickerCondition(d) : DeliverySourcePickerCondition(d); };
        // Compared as exact text, blanks included, so a change of spacing in a condition fails
        // here as well.
        const QString open = QStringLiteral(" And COALESCE(a.FinishFlag,0)=0 And COALESCE(a.StopFlag,0)=0 And a.CheckFlag=1 And "
                                            "COALESCE(a.RedFlag,0)<>1 and COALESCE(a.HasRed,0)<>1 ");
        EXPECT_EQ(condition(), QStringLiteral(" 1=1 ") + open);
        // The quote in the value must come out doubled: X'1 becomes 'X''1' in the condition.
        d.header().setValue(0, partner, QStringLiteral("X'1"));
        d.header().setValue(0, QStringLiteral("StoreNo"), QStringLiteral("S1"));
        EXPECT_EQ(condition(), QStringLiteral(" a.") + partner + QStringLiteral("='X''1'  And a.StoreNo='S1' ") + open);
    }
}

// An order's prepayment travels with the first document taken over from it only, and on the
// purchase side only with one settled at approval; a delivery not settled keeps it.
TEST_P(WarehouseSourceTest, APrepaymentTravelsWithTheFirstTakeOverOnly)
{
    for (const Side &side : sides()) {
        SCOPED_TRACE(side.name);
        const QString table = side.kind().headerTable;
        auto carried = [&](const QString &no) { return num(QStringLiteral("SELECT OrderPreAmt FROM %1 WHERE OrderNo=?").arg(table), Params{no}); };
        const QString source = order(side, 50);
        Document unsettled = takeOver(side, source);
        // The fill brings the 50 on both sides; where the receipt loses it is the save, as the
        // stored value below shows.
        EXPECT_EQ(unsettled.header().value(0, QStringLiteral("OrderPreAmt")).toDouble(), 50);
        unsettled.save();
        // The unsettled receipt stores 0 and leaves the 50 with the order; the delivery stores 50
        // and uses it up.
        EXPECT_EQ(carried(unsettled.number()), side.prepaySettledOnly ? 0 : 50);

        Document settled = takeOver(side, source);
        settled.header().setValue(0, QStringLiteral("CollateType"), 1);
        // As a copy of the first would: the prepayment typed in again.
        settled.header().setValue(0, QStringLiteral("OrderPreAmt"), 50);
        settled.save();
        // The mirror of the first result: the receipt, now settled, stores 50, while the delivery
        // stores 0 despite the 50 typed in, because the first delivery already carried it.
        EXPECT_EQ(carried(settled.number()), side.prepaySettledOnly ? 50 : 0);
    }
}

// Parameterised tests run only when instantiated, so without this line none of the bodies above
// would execute.
TAVRO_INSTANTIATE_ENGINES(WarehouseSourceTest);
