// A goods' moving-average cost where decimal quantities sum to a binary hair of "nothing" (0.1 + 0.2
// - 0.3), worked by keys in the purchase, sales and cost windows and in 重算成本, opened by their
// menu commands, on both engines: each case ends at a plausible cost, and the goods is bought, sold
// and repriced again.
#include "documentwindowfixture.h"
#include "tavro/test/waits.h"
#include "registerall.h"

#include "tavro/core/rootform.h"
#include "tavro/documents/purchasing.h"
#include "tavro/documents/retailkinds.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <vector>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

// One step of a case, as an operator enters it: a receipt (采购入库单), a purchase return settled
// by 清货 (采购退回单), a delivery (销售出库单), a sales return settled by 清货 (销售退回单), each
// with one line of SP002 (G2, no colours or sizes), or the un-approval of the case's n-th document.
enum class HairDoc { Receipt, ReturnOut, Delivery, ReturnIn, Unapprove };

struct HairStep {
    HairDoc doc;
    const char *quantity;
    const char *price;
    int undo = -1;
};

struct HairWindow {
    const char *command;
    const documents::DocumentKind &(*kind)();
    const char *partnerField, *partner;
    bool settled, typesPrice;
};

HairWindow hairWindowOf(HairDoc doc)
{
    switch (doc) {
    case HairDoc::Receipt:
        return {"NCKBuyOrder", &documents::warehousePurchaseKind, "SupplierName", "GYS01", false, true};
    case HairDoc::ReturnOut:
        return {"NJHReORder", &documents::purchaseReturnKind, "SupplierName", "GYS01", true, true};
    case HairDoc::Delivery:
        return {"NCKSaleORder", &documents::salesDeliveryKind, "ClientName", "KH01", false, false};
    case HairDoc::ReturnIn:
        return {"NXSReOrder", &documents::salesReturnKind, "ClientName", "KH01", true, true};
    case HairDoc::Unapprove:
        break;
    }
    return {};
}

class DecimalCostWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { app::registerAllForms(core::formRegistry()); }

    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        if (IsSkipped())
            return;
        // The operator sees purchase prices and costs (typed into the lines), and may recompute.
        for (const char *module : {"BPriceView", "CostPriceView", "frmAdjCostPrice"}) {
            const QString id =
                db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo=?"), Params{QLatin1String(module)}).toString();
            ASSERT_FALSE(id.isEmpty()) << module;
            grant(id.toLatin1().constData(), "01");
        }
        // G2 (SP002) at cost 20, none in stock.
        exec("UPDATE JBGoods SET CostPrice=20 WHERE GoodsNo='G2'");
    }

    double cost() { return db().scalar(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G2'")).toDouble(); }

    // A key on the window, made active as the desktop makes it; where the keyboard is in another
    // window of the program, the document window is clicked first, as a person brings it forward.
    static void key(TfrmRootOrderBill &w, Qt::Key k, Qt::KeyboardModifiers m)
    {
        w.window()->show();
        w.window()->activateWindow();
        tavro::test::waitForActive(w.window());
        if (!QApplication::focusWidget() || !w.isAncestorOf(QApplication::focusWidget())) {
            QTest::mouseClick(w.pnlMain, Qt::LeftButton, {}, QPoint(2, 2));
            pumpEvents();
        }
        ASSERT_TRUE(QApplication::focusWidget() && w.isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), k, m);
        pumpEvents();
    }

    // Approves (or un-approves) the window's document by its key; no message is expected.
    void approveByKey(TfrmRootOrderBill &w, Qt::Key k)
    {
        messages.clear();
        key(w, k, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(messages.texts(), QStringList{});
    }

    // A new document of the step's window: Ctrl+A, its partner and store, 清货 ticked by Space
    // where it settles, the line's goods code, quantity and price typed into their cells, Ctrl+S,
    // Ctrl+Alt+C. Returns its number.
    QString enter(const HairStep &s)
    {
        const HairWindow win = hairWindowOf(s.doc);
        TfrmRootOrderBill *w = openDocumentWindow(QLatin1String(win.command), win.kind());
        if (!w) {
            ADD_FAILURE() << "no window for " << win.command;
            return {};
        }
        key(*w, Qt::Key_A, Qt::ControlModifier);
        w->dtsMain.setValue(QLatin1String(win.partnerField), QLatin1String(win.partner));
        w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
        if (win.settled) {
            auto *box = w->findChild<QCheckBox *>(QStringLiteral("chkSelectStore"));
            EXPECT_TRUE(box && box->isVisible());
            if (box) {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Space);
            }
        }
        EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("GoodsCode"), QStringLiteral("SP002")), QStringList{});
        EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("Quantity"), QLatin1String(s.quantity)), QStringList{});
        if (win.typesPrice)
            EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("Price"), QLatin1String(s.price)), QStringList{});
        messages.clear();
        key(*w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(w->bSave->isEnabled());
        EXPECT_EQ(messages.texts(), QStringList{});
        approveByKey(*w, Qt::Key_C);
        const QString no = w->HeaderText(QStringLiteral("OrderNo"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM %1 WHERE OrderNo=?").arg(win.kind().headerTable), Params{no}).toInt(),
                  1)
            << win.command << ' ' << messages.texts().join(QLatin1Char('\n')).toStdString();
        return no;
    }

    // The steps in turn; an un-approval opens its document as a drill-down does and uses the key.
    void run(const std::vector<HairStep> &steps)
    {
        QList<std::pair<HairDoc, QString>> entered;
        for (const HairStep &s : steps) {
            if (s.doc != HairDoc::Unapprove) {
                entered << std::pair{s.doc, enter(s)};
                continue;
            }
            const auto &[doc, no] = entered.value(s.undo);
            TfrmRootOrderBill *w = openStoredDocument(hairWindowOf(doc).kind(), no);
            ASSERT_NE(w, nullptr) << no.toStdString();
            approveByKey(*w, Qt::Key_U);
        }
    }

    // The goods is bought, sold and repriced again: a receipt of 1 at 10 and a delivery of it, then
    // a cost adjustment (成本调价单) to 12 typed and approved.
    void buySellAndReprice()
    {
        run({{HairDoc::Receipt, "1", "10"}, {HairDoc::Delivery, "1", ""}});
        EXPECT_DOUBLE_EQ(cost(), 10);
        TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NCKAdirice"), documents::costAdjustmentKind());
        ASSERT_NE(w, nullptr);
        key(*w, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("GoodsCode"), QStringLiteral("SP002")), QStringList{});
        EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("CkNPrice"), QStringLiteral("12")), QStringList{});
        messages.clear();
        key(*w, Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(messages.texts(), QStringList{});
        coretest::BoxesAnsweredYes boxes;
        key(*w, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("调整成本后将所有的[单据成本]更新为最新成本，！是否需要调整？")});
        EXPECT_DOUBLE_EQ(cost(), 12);
    }
};

// Stock emptied to a hair by a return-out, an un-approval or a delivery: the cost is never divided
// by it; a return-out of all there was leaves the cost, un-approvals in the order of approval end
// at the cost the last one found, and a receipt into the hair brings its own price.
TEST_P(DecimalCostWindow, StockEmptiedToAHairKeepsAPlausibleCost)
{
    const struct {
        const char *name;
        std::vector<HairStep> steps;
        double cost;
    } cases[] = {
        {"0.1 + 0.2 in at 10, 0.3 back at 12",
         {{HairDoc::Receipt, "0.1", "10"}, {HairDoc::Receipt, "0.2", "10"}, {HairDoc::ReturnOut, "0.3", "12"}},
         10},
        {"0.1 + 0.2 in at 10, 0.3 back at 10",
         {{HairDoc::Receipt, "0.1", "10"}, {HairDoc::Receipt, "0.2", "10"}, {HairDoc::ReturnOut, "0.3", "10"}},
         10},
        {"1.3 at 10 and 2.1 at 20 un-approved, the first first",
         {{HairDoc::Receipt, "1.3", "10"},
          {HairDoc::Receipt, "2.1", "20"},
          {HairDoc::Unapprove, "", "", 0},
          {HairDoc::Unapprove, "", "", 1}},
         10},
        {"whole quantities after a hair left by a decimal sale",
         {{HairDoc::Receipt, "1.1", "10"},
          {HairDoc::Receipt, "2.2", "10"},
          {HairDoc::Delivery, "3.3", ""},
          {HairDoc::Receipt, "1", "10"},
          {HairDoc::Receipt, "2", "10"},
          {HairDoc::ReturnOut, "3", "12"}},
         10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        run(c.steps);
        EXPECT_DOUBLE_EQ(cost(), c.cost);
        buySellAndReprice();
        EXPECT_BOOKS_BALANCE(db());
        if (HasFailure())
            return;
        // The next case starts from no stock again.
        const double left = db().scalar(QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE GoodsNo='G2'")).toDouble();
        if (db::BelowZeroQuantity(-left))
            run({{HairDoc::Delivery, qPrintable(QString::number(left, 'f', db::kQuantityDecimals)), ""}});
    }
}

// 重算成本 over purchases that net out to a hair: the goods' cost and the sales lines' cost come
// out 0 (its quantities sum to nothing), never a figure divided by the hair.
TEST_P(DecimalCostWindow, RecomputationOverAHairOfPurchases)
{
    run({{HairDoc::Receipt, "0.1", "10"},
         {HairDoc::Receipt, "0.2", "10"},
         {HairDoc::Delivery, "0.3", ""},
         {HairDoc::ReturnIn, "0.3", "10"},
         {HairDoc::ReturnOut, "0.3", "12"}});
    EXPECT_DOUBLE_EQ(cost(), 10);
    exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('900','admin','管理员','',1)");
    core::Login().CurrentUserNo = QStringLiteral("900");
    core::Login().CurrentUserCode = QStringLiteral("admin");
    coretest::BoxesAnsweredYes boxes;
    const bool came =
        coretest::workModal<core::TfrmRootDialog>([&] { EXPECT_TRUE(menu->click(QStringLiteral("N53"))); },
                                                  [&](core::TfrmRootDialog &dlg) {
                                                      coretest::pressByKeys(dlg.findChild<QPushButton *>(QStringLiteral("btStart")));
                                                      coretest::pressByKeys(dlg.findChild<QPushButton *>(QStringLiteral("btCancel")));
                                                  });
    ASSERT_TRUE(came);
    EXPECT_EQ(boxes.texts,
              (QStringList{QStringLiteral("重算成本后将更新为最新成本，旧成本将无法恢复！是否需要重算？"), QStringLiteral("重算完成!")}));
    EXPECT_DOUBLE_EQ(cost(), 0);
    const Dataset sold = db().query(QStringLiteral("SELECT d.CKPrice, d.CKAmount, h.CKAmount AS Total FROM CKXSCheckDetail d "
                                                   "JOIN CKXSCheck h ON h.OrderNo=d.OrderNo WHERE d.GoodsNo='G2'"));
    ASSERT_GE(sold.rowCount(), 1);
    for (int r = 0; r < sold.rowCount(); ++r)
        for (const char *f : {"CKPrice", "CKAmount", "Total"})
            EXPECT_DOUBLE_EQ(sold.value(r, QLatin1String(f)).toDouble(), 0) << f;
    core::Login().CurrentUserNo = QStringLiteral("01");
    core::Login().CurrentUserCode = QStringLiteral("op1");
    buySellAndReprice();
}

TAVRO_INSTANTIATE_ENGINES(DecimalCostWindow);

} // namespace
