// Orders and returns carried out in decimal parts, typed into the receipt and delivery windows
// opened by menu command as a plain operator, on both engines: each closes exactly, the rest is
// proposed as it reads and the picker offers the source no more; stock left by decimal issues is
// the decimal figure; a quantity cell takes no more places than stock keeps.
#include "documentwindowfixture.h"

#include "tavro/documentforms/rootselectorder.h"
#include "tavro/trade/registerforms.h"

#include <QComboBox>
#include <QPushButton>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

using coretest::pumpEvents;

// A source of take-overs and the window that carries it out.
struct DecimalSource {
    const char *name;
    const documents::DocumentKind &(*kind)();
    const char *partnerNo, *partner, *partnerName, *amount;
    const char *command;        // the receipt or delivery window
    const documents::DocumentKind &(*stock)();
    int type;                   // its 入库类型 / 出库类型
    const char *picker, *done;  // the picker's title, the source line's fulfilled column
};

const DecimalSource kSources[] = {
    {"purchase order", &documents::purchaseOrderKind, "SupplierNo", "S1", "SupplierName", "BuyAmount", "NCKBuyOrder", &documents::warehousePurchaseKind, 0, "选择进货订单", "InStoreQty"},
    {"sales order", &documents::salesOrderKind, "ClientNo", "KH1", "ClientName", "SaleAmount", "NCKSaleORder", &documents::salesDeliveryKind, 0, "选择销售订单", "OutStoreQty"},
    {"purchase return", &documents::purchaseReturnKind, "SupplierNo", "S1", "SupplierName", "BuyAmount", "NCKBuyOrder", &documents::warehousePurchaseKind, 1, "选择进货退货单",
     "InStoreQty"},
    {"sales return", &documents::salesReturnKind, "ClientNo", "KH1", "ClientName", "SaleAmount", "NCKSaleORder", &documents::salesDeliveryKind, 1, "选择销售退回单", "InStoreQty"},
};

// A line of total carried out in parts typed by hand, then the rest as the take-over proposes it.
// Binary sums of these parts fall short of the total (0.2 + 0.7 is 0.8999999999999999).
struct Split {
    double total;
    std::vector<const char *> typed;
    double rest;
};

const Split kSplits[] = {
    {0.9, {"0.2"}, 0.7},
    {1.7, {"0.4"}, 1.3},
    {1.8, {"0.4"}, 1.4},
    {2.9, {"0.8"}, 2.1},
    {3.4, {"1.3"}, 2.1},
    {14.47, {"1.04"}, 13.43},
    {0.9, {"0.2", "0.3"}, 0.4},
    {14.47, {"1.04", "3.33", "0.1"}, 10},
};

class DecimalTakeOverWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }

    // An approved source of the side's partner into CK01: one line of 袜子 (G2) of quantity at 5,
    // nothing settled or generated with it.
    QString approvedSource(const DecimalSource &src, double quantity)
    {
        documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
        s.minusStorage = true;
        documents::Document o(s, src.kind());
        o.newDocument();
        Dataset &h = o.header();
        h.setValue(QLatin1String(src.partnerNo), QLatin1String(src.partner));
        h.setValue(QStringLiteral("StoreNo"), QStringLiteral("K1"));
        h.post();
        Dataset &l = o.lines();
        l.append();
        for (const auto &[f, v] : std::initializer_list<std::pair<QString, QVariant>>{
                 {QStringLiteral("SerialNo"), 1}, {QStringLiteral("GoodsNo"), QStringLiteral("G2")}, {QStringLiteral("Quantity"), quantity},
                 {QStringLiteral("Price"), 5}, {QLatin1String(src.amount), quantity * 5}, {QStringLiteral("Amount"), quantity * 5}})
            l.setValue(f, v);
        l.post();
        o.save();
        o.approve();
        return o.number();
    }

    // A new document of the window for the source's partner and CK01, of the source's type.
    void newDocument(TfrmRootOrderBill &w, const DecimalSource &src)
    {
        w.bAdd->trigger();
        w.findChild<QComboBox *>(QStringLiteral("suiCmbInStoreType"))->setCurrentIndex(src.type);
        w.dtsMain.setValue(QLatin1String(src.partnerName), QString::fromUtf8(QLatin1String(src.partner) == QLatin1String("S1") ? "GYS01" : "KH01"));
        w.dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    }

    void saveAndApprove(TfrmRootOrderBill &w)
    {
        w.bSave->trigger();
        ASSERT_FALSE(w.bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
        w.bCheck->trigger();
        ASSERT_EQ(w.dtsMain.toInt(QStringLiteral("CheckFlag")), 1) << messages.texts().join(QLatin1Char('\n')).toStdString();
    }

    // Whether the window's picker lists the source when its number is typed into 单号.
    bool offered(TfrmRootOrderBill &w, const DecimalSource &src, const QString &number)
    {
        newDocument(w, src);
        auto *bt = w.findChild<QPushButton *>(QStringLiteral("bt"));
        bool listed = false;
        const bool came = coretest::workModal<documentforms::TfrmRootSelectOrder>([bt] { QTest::mouseClick(bt, Qt::LeftButton); },
                                                                                 [&](documentforms::TfrmRootSelectOrder &p) {
                                                                                     EXPECT_EQ(p.windowTitle(), QString::fromUtf8(src.picker));
                                                                                     QTest::mouseClick(p.edtOrderNo, Qt::LeftButton);
                                                                                     QTest::keyClicks(p.edtOrderNo, number);
                                                                                     QTest::keyClick(p.edtOrderNo, Qt::Key_Return);
                                                                                     for (int r = 0; r < p.dtsMain.rowCount(); ++r)
                                                                                         listed = listed || p.dtsMain.value(r, QStringLiteral("OrderNo")).toString() == number;
                                                                                     QTest::keyClick(&p, Qt::Key_Escape);
                                                                                 });
        EXPECT_TRUE(came) << "no picker came";
        w.bCancel->trigger();
        return listed;
    }

    double scalar(const QString &sql, const QString &no = {}) { return db().scalar(sql, no.isEmpty() ? Params{} : Params{no}).toDouble(); }
};

} // namespace

// Each source carried out in two to four documents: the parts typed, the rest taken over as
// proposed (shown exactly as the decimal left); the source line then holds exactly its quantity as
// fulfilled, the source is closed and its picker lists it no more.
TEST_P(DecimalTakeOverWindow, SourcesCarriedOutInDecimalPartsClose)
{
    for (const DecimalSource &src : kSources) {
        SCOPED_TRACE(src.name);
        TfrmRootOrderBill *w = openDocumentWindow(QLatin1String(src.command), src.stock());
        ASSERT_NE(w, nullptr);
        for (const Split &split : kSplits) {
            SCOPED_TRACE(split.total);
            const QString source = approvedSource(src, split.total);
            for (const char *part : split.typed) {
                newDocument(*w, src);
                ASSERT_EQ(pickSource(*w, QString::fromUtf8(src.picker), source), source);
                EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("Quantity"), QLatin1String(part)), QStringList{});
                saveAndApprove(*w);
            }
            newDocument(*w, src);
            ASSERT_EQ(pickSource(*w, QString::fromUtf8(src.picker), source), source);
            int lines = 0;
            for (int r = 0; r < w->dtsDetail.rowCount(); ++r)
                lines += w->dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty() ? 0 : 1;
            ASSERT_EQ(lines, 1);
            EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), split.rest);
            saveAndApprove(*w);

            const QString table = src.kind().headerTable;
            EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM %2Detail WHERE OrderNo=?").arg(QLatin1String(src.done), table), source), split.total);
            EXPECT_EQ(scalar(QStringLiteral("SELECT FinishFlag FROM %1 WHERE OrderNo=?").arg(table), source), 1);
            EXPECT_FALSE(offered(*w, src, source));
        }
        core::CloseForm(w);
        pumpEvents();
    }
}

// Stock of 2 less 1.7 delivered by keys is 0.3, in the goods' total and its cell alike.
TEST_P(DecimalTakeOverWindow, StockLeftByADecimalDeliveryIsTheDecimal)
{
    const DecimalSource &purchase = kSources[0];
    approvedSource(purchase, 2);
    const QString order = approvedSource(purchase, 2);
    TfrmRootOrderBill *r = openDocumentWindow(QStringLiteral("NCKBuyOrder"), documents::warehousePurchaseKind());
    ASSERT_NE(r, nullptr);
    newDocument(*r, purchase);
    ASSERT_EQ(pickSource(*r, QStringLiteral("选择进货订单"), order), order);
    saveAndApprove(*r);
    core::CloseForm(r);
    pumpEvents();

    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NCKSaleORder"), documents::salesDeliveryKind());
    ASSERT_NE(w, nullptr);
    newDocument(*w, kSources[1]);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("Quantity"), QStringLiteral("1.7")), QStringList{});
    saveAndApprove(*w);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")), 0.3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(Quantity) FROM CKCurrStoreCS WHERE GoodsNo='G2' AND StoreNo='K1'")), 0.3);
    core::CloseForm(w);
    pumpEvents();
}

// A line's quantity cell takes four places and refuses a fifth, saying so; the line keeps what it
// had.
TEST_P(DecimalTakeOverWindow, AQuantityCellRefusesAFifthPlace)
{
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NCKBuyOrder"), documents::warehousePurchaseKind());
    ASSERT_NE(w, nullptr);
    newDocument(*w, kSources[0]);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("Quantity"), QStringLiteral("1.2345")), QStringList{});
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 1.2345);
    QString caption;
    for (const GridColumn &c : w->dbgDetail->columns())
        if (c.fieldName == QLatin1String("Quantity"))
            caption = c.title;
    for (const char *typed : {"0.00004", "1.23456"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("Quantity"), QLatin1String(typed)),
                  QStringList{QStringLiteral("“%1”的值“%2”最多只能有4位小数！").arg(caption, QLatin1String(typed))});
        EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 1.2345);
    }
    w->bCancel->trigger();
    core::CloseForm(w);
    pumpEvents();
}

TAVRO_INSTANTIATE_ENGINES(DecimalTakeOverWindow);
