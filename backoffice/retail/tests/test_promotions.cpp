/*
 * Drives the promotion window as an operator would: a scheme is added, its header, kind, goods and
 * stores are filled in, and then it is saved, approved and un-approved in that order. The tests
 * write through the window's datasets and controls, then compare dataset fields, visible controls,
 * messages and, for the full run, the stored tables. Un-approval is checked against the price the
 * goods had before approval, so that price is fixed at the start. The matching of store codes is
 * tested apart, without a window or database.
 */
#include "documentwindowfixture.h"

#include "promotions/promotions.h"

#include "tavro/documents/retailkinds.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/retail/registerforms.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

using coretest::pumpEvents;

class PromotionWindow : public doctest::DocumentWindowFixture {
protected:
    // Overrides the fixture's hook so that the master data forms and the retail forms are both in
    // the one registry.
    void registerForms() override
    {
        masterdata::registerForms(core::formRegistry());
        retail::registerForms(core::formRegistry());
    }
};

} // namespace

TEST(StoreCodes, WholeItemsAreTicked)
{
    // 001 is the beginning of both 0010 and 0011, so a plain substring search would wrongly tick
    // it for the list "0011". In the last case 01 and 00 occur inside these codes but equal none
    // of them, so nothing is ticked.
    const QStringList codes{QStringLiteral("001"), QStringLiteral("0010"), QStringLiteral("0011"), QStringLiteral("002")};
    const std::pair<const char *, QStringList> cases[] = {
        {"001,0011", {QStringLiteral("001"), QStringLiteral("0011")}},
        {"0011", {QStringLiteral("0011")}},
        {"", {}},
        {"01,00", {}},
    };
    for (const auto &[list, ticked] : cases)
        EXPECT_EQ(retail::TickedCodes(QString::fromLatin1(list), codes), ticked) << list;
}

// Through its menu command a plain operator enters a timed price scheme for the goods picked once
// (twice is refused), chooses its stores, saves and approves it into the goods, and un-approves it.
TEST_P(PromotionWindow, ASchemeIsEnteredForItsStoresAndApprovedIntoTheGoods)
{
    // The same overlapping codes as above, now as real stores, each given a shop by the next
    // insert.
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)",
         {{"K2", "001", "一店仓"}, {"K3", "0010", "二店仓"}, {"K4", "0011", "三店仓"}});
    exec("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo) VALUES (?,?,?,?)",
         {{"P1", "01", "一店", "K2"}, {"P2", "02", "二店", "K3"}, {"P3", "03", "三店", "K4"}});
    // A known starting price: the line must pick up 88, approval must replace it with 66 and
    // un-approval must bring 88 back.
    exec("UPDATE JBGoods SET SalesPrice=88, SalesQty=0 WHERE GoodsNo='G1'");
    TfrmRootOrderBill *base = openDocumentWindow(QStringLiteral("N69"), documents::promotionKind());
    auto *w = qobject_cast<retail::TfrmQTCXOrder *>(base);
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("Memo"), QStringLiteral("双十二"));
    w->dtsMain.setValue(QStringLiteral("BeginDate"), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    w->dtsMain.setValue(QStringLiteral("EndDate"), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    w->suidbCXFlag->setCurrentIndex(5);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to run the window's handler. Index 5 is stored as CXFlag 6.
    emit w->suidbCXFlag->activated(5);
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("CXFlag")), 6);
    EXPECT_FALSE(w->grpKind->isVisible());

    typeGoods(*w, 0, QStringLiteral("SP001"));
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("GoodsNo")), QStringLiteral("G1"));
    // The line takes over the goods' current price when the code is entered, before the new price
    // is set.
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("OldSalesPrice")), 88);
    w->dtsDetail.edit();
    w->dtsDetail.setValue(QStringLiteral("SalesPrice"), 66);
    w->dtsDetail.post();
    messages.clear();
    typeGoods(*w, 1, QStringLiteral("SP001"));
    // value(0) gives an empty string when no message came, so a missing refusal fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("该商品已存在！"));

    // The chooser offers the stores with a shop, ticked by the codes; 确定 returns the ticked ones.
    w->SetStores(QStringLiteral("001,0011"), QStringLiteral("K2,K4"));
    QStringList offered, ticked;
    {
        // The runner has to exist before the click below, since the chooser is modal and is
        // handled while that click is still in progress. Forms of another type are left untouched.
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *chooser = qobject_cast<retail::TfrmSelectStoreNClient *>(form);
            if (!chooser)
                return 0;
            // The offered codes and their first ticks are recorded before any tick is changed, so
            // they show what the window passed in.
            for (int r = 0; r < chooser->dbgSelect->count(); ++r) {
                QListWidgetItem *item = chooser->dbgSelect->item(r);
                offered << item->data(Qt::UserRole).toString();
                if (item->checkState() == Qt::Checked)
                    ticked << item->data(Qt::UserRole).toString();
            }
            chooser->dbgSelect->item(1)->setCheckState(Qt::Checked);   // 0010
            chooser->dbgSelect->item(2)->setCheckState(Qt::Unchecked); // 0011
            chooser->btOKClick();
            return 0;
        });
        w->suiButton3->click();
    }
    EXPECT_EQ(offered, (QStringList{QStringLiteral("001"), QStringLiteral("0010"), QStringLiteral("0011")}));
    EXPECT_EQ(ticked, (QStringList{QStringLiteral("001"), QStringLiteral("0011")}));
    EXPECT_EQ(w->dtsMain.text(QStringLiteral("StoreCodeList")), QStringLiteral("001,0010"));
    // Both lists follow the new ticks in the same order: 001 with K2 and 0010 with K3, while 0011
    // and K4 are gone.
    EXPECT_EQ(w->dtsMain.text(QStringLiteral("StoreNoList")), QStringLiteral("K2,K3"));

    messages.clear();
    w->bSave->trigger();
    // A disabled save button is the sign that saving succeeded; otherwise the collected messages
    // are printed to tell why.
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const QString no = w->dtsMain.text(QStringLiteral("OrderNo"));
    // One detail row is stored, so the refused second entry of SP001 left nothing behind.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QTCXOrderDetail WHERE OrderNo=?"), Params{no}).toInt(), 1);
    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM QTCXOrder WHERE OrderNo=?"), Params{no}).toInt(), 1)
        << messages.texts().join(QLatin1Char('|')).toStdString();
    // Approval, not saving, is the step after which the goods are checked for the scheme's price.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT SalesPrice FROM JBGoods WHERE GoodsNo='G1'")).toDouble(), 66);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SalesType FROM JBGoods WHERE GoodsNo='G1'")).toInt(), 1);
    w->bUnCheck->trigger();
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT SalesPrice FROM JBGoods WHERE GoodsNo='G1'")).toDouble(), 88);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM QTCXOrder WHERE OrderNo=?"), Params{no}).toInt(), 0);
}

// A buy-n-get scheme shows its parameters and is refused with half a piece.
TEST_P(PromotionWindow, ThresholdKindsShowAndRequireTheirParameters)
{
    TfrmRootOrderBill *base = openDocumentWindow(QStringLiteral("N69"), documents::promotionKind());
    auto *w = qobject_cast<retail::TfrmQTCXOrder *>(base);
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("BeginDate"), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    w->dtsMain.setValue(QStringLiteral("EndDate"), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    // Index 2 is a kind with parameters, so unlike index 5 in the test above it makes the group
    // visible.
    w->suidbCXFlag->setCurrentIndex(2);
    emit w->suidbCXFlag->activated(2);
    EXPECT_TRUE(w->grpKind->isVisible());
    EXPECT_TRUE(w->suidbAddMoney->isVisible());
    EXPECT_EQ(w->lblUnit1->text(), QStringLiteral("件"));
    w->dtsMain.setValue(QStringLiteral("CXQty"), 0.5);
    w->dtsMain.setValue(QStringLiteral("GiftQty"), 1);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    messages.clear();
    w->bSave->trigger();
    // The button stays enabled because the save was refused. The expected text is searched for
    // among all messages, so others may appear beside it.
    EXPECT_TRUE(w->bSave->isEnabled());
    EXPECT_TRUE(messages.texts().join(QLatin1Char('|')).contains(QStringLiteral("买赠促销时，买赠方式不能空！")))
        << messages.texts().join(QLatin1Char('|')).toStdString();
    // The same unsaved scheme is switched to another kind, which brings up the discount button.
    w->suidbCXFlag->setCurrentIndex(1);
    emit w->suidbCXFlag->activated(1);
    EXPECT_TRUE(w->suiBtDiscount->isVisible());
    // DiscountQuestion() returns an assignable function, so a fixed answer takes the place of
    // asking the operator. The 85 is then expected in the first line's Discount.
    retail::DiscountQuestion() = [](QWidget *) -> std::optional<QString> { return QStringLiteral("85"); };
    w->suiBtDiscount->click();
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("Discount")).toDouble(), 85);
    // An answer written in Chinese numerals is text but not an integer, so it must bring the
    // message.
    retail::DiscountQuestion() = [](QWidget *) -> std::optional<QString> { return QStringLiteral("八五"); };
    messages.clear();
    w->suiBtDiscount->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请输入整数！")});
}

TAVRO_INSTANTIATE_ENGINES(PromotionWindow);
