// The unit text (数量(单位)) and unit quantity of lines taken over from a partly carried-out order,
// generated at approval and copied in red: each follows the line's own quantity, in the windows
// opened by menu command as a plain operator, on both engines and both sides.
#include "documentwindowfixture.h"

#include "tavro/platform/numbertext.h"
#include "tavro/trade/registerforms.h"

#include <QCheckBox>
#include <QComboBox>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

using coretest::pumpEvents;

// A side: its order, the warehouse document taken over from it (receipt or delivery) and the
// return taken over from what the order carried out.
struct UnitSide {
    const char *name;
    const documents::DocumentKind &(*order)();
    const char *partnerNo, *partner, *partnerName, *amount, *orderLines;
    const char *stockCommand;
    const documents::DocumentKind &(*stock)();
    const char *stockLines;
    const char *returnCommand;
    const documents::DocumentKind &(*ret)();
    const char *returnLines, *picker;
    bool sale;
};

const UnitSide kUnitSides[] = {
    {"purchase", &documents::purchaseOrderKind, "SupplierNo", "S1", "SupplierName", "BuyAmount", "JHOrderDetail", "NCKBuyOrder",
     &documents::warehousePurchaseKind, "CKJHCheckDetail", "NJHReORder", &documents::purchaseReturnKind, "JHReOrderDetail", "选择进货订单", false},
    {"sale", &documents::salesOrderKind, "ClientNo", "KH1", "ClientName", "SaleAmount", "XSOrderDetail", "NCKSaleORder",
     &documents::salesDeliveryKind, "CKXSCheckDetail", "NXSReOrder", &documents::salesReturnKind, "XSReOrderDetail", "选择销售订单", true},
};

// What a line shows beside its quantity.
struct UnitShown {
    double quantity;
    QString mixUnit;
    double unitQuantity;
    friend bool operator==(const UnitShown &a, const UnitShown &b)
    {
        return a.quantity == b.quantity && a.mixUnit == b.mixUnit && std::abs(a.unitQuantity - b.unitQuantity) < 1e-12;
    }
};

std::ostream &operator<<(std::ostream &os, const UnitShown &l)
{
    return os << l.quantity << " | " << l.mixUnit.toStdString() << " | " << l.unitQuantity;
}

UnitShown unitShown(const Dataset &lines, int row)
{
    return {lines.value(row, QStringLiteral("Quantity")).toDouble(), lines.value(row, QStringLiteral("MixUnit")).toString(),
            lines.value(row, QStringLiteral("UnitQuantity")).toDouble()};
}

class TakenOverUnitWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }

    // An approved order of the side's partner into CK01: 2 boxes (24 pairs) and 8 pairs of 袜子
    // (by the pair, 双, in boxes, 箱, of 12) at 5, settled as given (0: nothing generated, 1:
    // 清货), the box line's unit text and quantity as given.
    QString approvedOrder(const UnitSide &side, int settle, const QString &boxText, const QVariant &boxUnitQty)
    {
        exec("UPDATE JBGoods SET BigUnit=?, BigUnitQty=? WHERE GoodsNo=?", {{"箱", 12, "G2"}});
        documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
        s.minusStorage = true;
        documents::Document o(s, side.order());
        o.newDocument();
        Dataset &h = o.header();
        h.setValue(QLatin1String(side.partnerNo), QLatin1String(side.partner));
        h.setValue(QStringLiteral("StoreNo"), QStringLiteral("K1"));
        h.setValue(QStringLiteral("SettleTypeFlag"), settle);
        h.post();
        Dataset &l = o.lines();
        const struct {
            double quantity;
            const char *unit;
            double rate;
            QString mix;
            QVariant unitQty;
        } lines[] = {{24, "箱", 1.0 / 12, boxText, boxUnitQty}, {8, "双", 1, QStringLiteral("8双"), 8}};
        int serial = 0;
        for (const auto &x : lines) {
            l.append();
            l.setValue(QStringLiteral("SerialNo"), ++serial);
            l.setValue(QStringLiteral("GoodsNo"), QStringLiteral("G2"));
            l.setValue(QStringLiteral("Quantity"), x.quantity);
            l.setValue(QStringLiteral("Unit"), QString::fromUtf8(x.unit));
            l.setValue(QStringLiteral("UnitRate"), x.rate);
            l.setValue(QStringLiteral("UnitQuantity"), x.unitQty);
            l.setValue(QStringLiteral("MixUnit"), x.mix);
            l.setValue(QStringLiteral("Price"), 5);
            l.setValue(QLatin1String(side.amount), x.quantity * 5);
            l.setValue(QStringLiteral("Amount"), x.quantity * 5);
            l.post();
        }
        o.save();
        o.approve();
        return o.number();
    }

    // A new document of the window taken over from the order through its picker, worked by keys.
    void takeOver(TfrmRootOrderBill &w, const UnitSide &side, const QString &order, bool stock)
    {
        w.bAdd->trigger();
        if (stock && side.sale)
            w.findChild<QComboBox *>(QStringLiteral("suiCmbInStoreType"))->setCurrentIndex(0);
        w.dtsMain.setValue(QLatin1String(side.partnerName), QString::fromUtf8(side.sale ? "KH01" : "GYS01"));
        w.dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
        EXPECT_EQ(pickSource(w, QString::fromUtf8(side.picker), order), order);
    }

    void saveAndApprove(TfrmRootOrderBill &w)
    {
        w.bSave->trigger();
        ASSERT_FALSE(w.bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
        w.bCheck->trigger();
        ASSERT_EQ(w.dtsMain.toInt(QStringLiteral("CheckFlag")), 1) << messages.texts().join(QLatin1Char('\n')).toStdString();
    }

    std::vector<UnitShown> stored(const QString &table, const QString &where, const QString &no)
    {
        const Dataset d = db().query(QStringLiteral("SELECT Quantity, MixUnit, UnitQuantity FROM %1 WHERE %2 ORDER BY OrderNo, SerialNo").arg(table, where),
                                     Params{no});
        std::vector<UnitShown> out;
        for (int r = 0; r < d.rowCount(); ++r)
            out.push_back(unitShown(d, r));
        return out;
    }

    // Every stored line with a unit in the tables shows and holds the unit quantity of its own
    // quantity.
    void expectEveryLineInStep(const QStringList &tables)
    {
        for (const QString &t : tables) {
            const Dataset d = db().query(QStringLiteral("SELECT OrderNo, SerialNo, Quantity, Unit, UnitRate, MixUnit, UnitQuantity FROM %1 "
                                                        "WHERE COALESCE(Unit,'')<>''").arg(t));
            EXPECT_GT(d.rowCount(), 0) << t.toStdString();
            for (int r = 0; r < d.rowCount(); ++r) {
                const double q = d.value(r, QStringLiteral("Quantity")).toDouble() * d.value(r, QStringLiteral("UnitRate")).toDouble();
                const QString where = t + QLatin1Char(' ') + d.value(r, QStringLiteral("OrderNo")).toString() + QLatin1Char('/')
                                      + d.value(r, QStringLiteral("SerialNo")).toString();
                EXPECT_EQ(d.value(r, QStringLiteral("MixUnit")).toString(), numberToText(q) + d.value(r, QStringLiteral("Unit")).toString())
                    << where.toStdString();
                EXPECT_NEAR(d.value(r, QStringLiteral("UnitQuantity")).toDouble(), q, 1e-12) << where.toStdString();
                EXPECT_FALSE(d.value(r, QStringLiteral("UnitQuantity")).isNull()) << where.toStdString();
            }
        }
    }
};

} // namespace

// An order of 2 boxes and 8 pairs, 18 pairs and 5 pairs of it carried out by a first document:
// the next document taken over from the order shows the open 6 pairs as 0.5箱 and 3 as 3双; its
// red copy -0.5箱 and -3双. A return taken over from what the order carried out shows 1.5箱 and 5双,
// its 清货 approval generates lines of 1.5箱 and 5双, and its red copy and the generated red lines
// show -1.5箱 and -5双. Every line stored along the way is in step with its quantity.
TEST_P(TakenOverUnitWindow, TakenOverGeneratedAndRedLinesShowTheirOwnQuantity)
{
    for (const UnitSide &side : kUnitSides) {
        SCOPED_TRACE(side.name);
        const QString order = approvedOrder(side, 0, QStringLiteral("2箱"), 2);
        TfrmRootOrderBill *w = openDocumentWindow(QLatin1String(side.stockCommand), side.stock());
        ASSERT_NE(w, nullptr);
        takeOver(*w, side, order, true);
        EXPECT_EQ(unitShown(w->dtsDetail, 0), (UnitShown{24, QStringLiteral("2箱"), 2}));
        EXPECT_EQ(unitShown(w->dtsDetail, 1), (UnitShown{8, QStringLiteral("8双"), 8}));
        // 18 pairs of the boxes and 5 of the pairs carried out now, typed
        EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("Quantity"), QStringLiteral("18")), QStringList{});
        EXPECT_EQ(typeIntoCell(*w, 1, QStringLiteral("Quantity"), QStringLiteral("5")), QStringList{});
        EXPECT_EQ(unitShown(w->dtsDetail, 0), (UnitShown{18, QStringLiteral("1.5箱"), 1.5}));
        saveAndApprove(*w);

        // the rest, taken over, approved and reversed in red
        takeOver(*w, side, order, true);
        EXPECT_EQ(unitShown(w->dtsDetail, 0), (UnitShown{6, QStringLiteral("0.5箱"), 0.5}));
        EXPECT_EQ(unitShown(w->dtsDetail, 1), (UnitShown{3, QStringLiteral("3双"), 3}));
        saveAndApprove(*w);
        const QString rest = w->HeaderText(QStringLiteral("OrderNo"));
        EXPECT_EQ(stored(QLatin1String(side.stockLines), QStringLiteral("OrderNo=?"), rest),
                  (std::vector<UnitShown>{{6, QStringLiteral("0.5箱"), 0.5}, {3, QStringLiteral("3双"), 3}}));
        w->bRed->trigger();
        EXPECT_EQ(messages.last().text, QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT HasRed FROM %1 WHERE OrderNo=?").arg(side.stock().headerTable), Params{rest}).toInt(), 1)
            << messages.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(stored(QLatin1String(side.stockLines),
                         QStringLiteral("OrderNo IN (SELECT OrderNo FROM %1 WHERE Memo=?)").arg(side.stock().headerTable),
                         QStringLiteral("冲红单据[") + rest + QLatin1Char(']')),
                  (std::vector<UnitShown>{{-6, QStringLiteral("-0.5箱"), -0.5}, {-3, QStringLiteral("-3双"), -3}}));
        core::CloseForm(w);
        pumpEvents();

        // the return of what was carried out, settled by 清货 (the space key ticks it)
        TfrmRootOrderBill *r = openDocumentWindow(QLatin1String(side.returnCommand), side.ret());
        ASSERT_NE(r, nullptr);
        takeOver(*r, side, order, false);
        EXPECT_EQ(unitShown(r->dtsDetail, 0), (UnitShown{18, QStringLiteral("1.5箱"), 1.5}));
        EXPECT_EQ(unitShown(r->dtsDetail, 1), (UnitShown{5, QStringLiteral("5双"), 5}));
        auto *store = r->findChild<QCheckBox *>(QStringLiteral("chkSelectStore"));
        store->setFocus();
        QTest::keyClick(store, Qt::Key_Space);
        EXPECT_EQ(r->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 1);
        saveAndApprove(*r);
        const QString back = r->HeaderText(QStringLiteral("OrderNo"));
        const std::vector<UnitShown> returned{{18, QStringLiteral("1.5箱"), 1.5}, {5, QStringLiteral("5双"), 5}};
        EXPECT_EQ(stored(QLatin1String(side.returnLines), QStringLiteral("OrderNo=?"), back), returned);
        const QString generated = QStringLiteral("OrderNo IN (SELECT OrderNo FROM %1 WHERE BillOrderNo=?)").arg(side.stock().headerTable);
        EXPECT_EQ(stored(QLatin1String(side.stockLines), generated, back), returned);
        r->bRed->trigger();
        EXPECT_EQ(messages.last().text, QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT HasRed FROM %1 WHERE OrderNo=?").arg(side.ret().headerTable), Params{back}).toInt(), 1)
            << messages.texts().join(QLatin1Char('\n')).toStdString();
        const std::vector<UnitShown> red{{-18, QStringLiteral("-1.5箱"), -1.5}, {-5, QStringLiteral("-5双"), -5}};
        EXPECT_EQ(stored(QLatin1String(side.returnLines),
                         QStringLiteral("OrderNo IN (SELECT OrderNo FROM %1 WHERE Memo=?)").arg(side.ret().headerTable),
                         QStringLiteral("冲红单据[") + back + QLatin1Char(']')),
                  red);
        core::CloseForm(r);
        pumpEvents();
        expectEveryLineInStep({QLatin1String(side.orderLines), QLatin1String(side.stockLines), QLatin1String(side.returnLines)});
    }
}

// A set written before the unit columns were kept (an order line of 24 pairs in boxes reading
// "8箱" with no unit quantity, as imports and earlier take-overs left them): the receipt or
// delivery its 清货 approval generates, and its red copy with the red document generated from it,
// show the unit quantity of their own quantity.
TEST_P(TakenOverUnitWindow, GeneratedAndRedLinesFollowTheQuantityWhateverTheSourceSays)
{
    for (const UnitSide &side : kUnitSides) {
        SCOPED_TRACE(side.name);
        const QString order = approvedOrder(side, 1, QStringLiteral("8箱"), QVariant());
        const QString generated = QStringLiteral("OrderNo IN (SELECT OrderNo FROM %1 WHERE BillOrderNo=?) AND SerialNo=1").arg(side.stock().headerTable);
        EXPECT_EQ(stored(QLatin1String(side.stockLines), generated, order), (std::vector<UnitShown>{{24, QStringLiteral("2箱"), 2}}));
        TfrmRootOrderBill *w = openStoredDocument(side.order(), order);
        ASSERT_NE(w, nullptr);
        w->bRed->trigger();
        EXPECT_EQ(messages.last().text, QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT HasRed FROM %1 WHERE OrderNo=?").arg(side.order().headerTable), Params{order}).toInt(), 1)
            << messages.texts().join(QLatin1Char('\n')).toStdString();
        const QString red = db().scalar(QStringLiteral("SELECT OrderNo FROM %1 WHERE Memo=?").arg(side.order().headerTable),
                                        Params{QStringLiteral("冲红单据[") + order + QLatin1Char(']')})
                                .toString();
        ASSERT_FALSE(red.isEmpty());
        EXPECT_EQ(stored(QLatin1String(side.orderLines), QStringLiteral("OrderNo=? AND SerialNo=1"), red),
                  (std::vector<UnitShown>{{-24, QStringLiteral("-2箱"), -2}}));
        EXPECT_EQ(stored(QLatin1String(side.stockLines), generated, red), (std::vector<UnitShown>{{-24, QStringLiteral("-2箱"), -2}}));
        core::CloseForm(w);
        pumpEvents();
    }
}

// The goods' box goes from 12 pairs to 6 after the order: a line taken over shows its boxes as the
// order counted them (24 pairs, 2箱 at the order line's rate), as the lines the approvals generate
// from the same order line do, and keeps that rate when stored.
TEST_P(TakenOverUnitWindow, ATakenOverLineKeepsTheBoxOfItsOrderLine)
{
    for (const UnitSide &side : kUnitSides) {
        SCOPED_TRACE(side.name);
        const QString order = approvedOrder(side, 0, QStringLiteral("2箱"), 2);
        exec("UPDATE JBGoods SET BigUnitQty=6 WHERE GoodsNo='G2'");
        TfrmRootOrderBill *w = openDocumentWindow(QLatin1String(side.stockCommand), side.stock());
        ASSERT_NE(w, nullptr);
        takeOver(*w, side, order, true);
        EXPECT_EQ(unitShown(w->dtsDetail, 0), (UnitShown{24, QStringLiteral("2箱"), 2}));
        EXPECT_EQ(unitShown(w->dtsDetail, 1), (UnitShown{8, QStringLiteral("8双"), 8}));
        saveAndApprove(*w);
        const QString taken = w->HeaderText(QStringLiteral("OrderNo"));
        EXPECT_EQ(stored(QLatin1String(side.stockLines), QStringLiteral("OrderNo=?"), taken),
                  (std::vector<UnitShown>{{24, QStringLiteral("2箱"), 2}, {8, QStringLiteral("8双"), 8}}));
        EXPECT_NEAR(db().scalar(QStringLiteral("SELECT UnitRate FROM %1 WHERE OrderNo=? AND SerialNo=1").arg(QLatin1String(side.stockLines)),
                                Params{taken})
                        .toDouble(),
                    1.0 / 12, 1e-12);
        core::CloseForm(w);
        pumpEvents();
    }
}

TAVRO_INSTANTIATE_ENGINES(TakenOverUnitWindow);
