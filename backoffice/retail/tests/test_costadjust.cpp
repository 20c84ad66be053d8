/*
 * Enters cost adjustments in their document window and follows the goods' cost and stock value
 * through approval and un-approval. The first test sets fields and triggers actions directly, the
 * second goes through key strokes and lets a purchase receipt change the cost between saving and
 * approving. Both bring in opening stock first, because a new line copies the goods' current cost
 * and quantity, and both then read the goods and stock tables to see what approval did.
 */
#include "documentwindowfixture.h"
#include "openingstock.h"

#include "costadjust/costadjust.h"

#include "tavro/documents/purchasing.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/retail/registerforms.h"
#include "tavro/test/booksbalance.h"
#include "tavro/test/waits.h"

using namespace tavro;

namespace {

class CostAdjustWindow : public doctest::DocumentWindowFixture {
protected:
    // The window is opened by its menu command, so its form has to be in the registry by then.
    void registerForms() override
    {
        masterdata::registerForms(core::formRegistry());
        retail::registerForms(core::formRegistry());
    }
};

} // namespace

// Through its menu command: a goods line starts at the goods' cost and stock; a new cost gives the
// change and its stock value; approval re-costs the goods.
TEST_P(CostAdjustWindow, ANewCostIsEnteredAndApproved)
{
    // The stock must be approved before the goods are typed, as the line takes its quantity of 10
    // from it. G2 is the number of the goods whose code SP002 is typed below.
    coretest::approveOpeningStock(db(), QStringLiteral("K1"), {{QStringLiteral("G2"), QStringLiteral("001"), QStringLiteral("001"), 10}});
    auto *w = qobject_cast<retail::TfrmCKAdjPrice *>(openDocumentWindow(QStringLiteral("NCKAdirice"), documents::costAdjustmentKind()));
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    typeGoods(*w, 0, QStringLiteral("SP002"));
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("CKOPrice")), 3);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 10);
    // Price is the change in cost, 4.5 - 3 = 1.5, and Amount is that change over the stock, 1.5 x
    // 10 = 15.
    w->dtsDetail.setValue(QStringLiteral("CkNPrice"), 4.5);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Price")), 1.5);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Amount")), 15);
    // The calculation also runs the other way: entering a change of 2 sets the new cost to 3 + 2 =
    // 5 and the amount to 20.
    w->dtsDetail.setValue(QStringLiteral("Price"), 2);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("CkNPrice")), 5);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Amount")), 20);
    // The edited row is posted before saving, so that its last values belong to the document.
    w->dtsDetail.post();
    messages.clear();
    w->bSave->trigger();
    // A disabled save button is the sign that the document was stored; if it was not, the messages
    // tell why.
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // The approval asks first; No changes nothing, Yes re-costs.
    const QString question = QStringLiteral("调整成本后将所有的[单据成本]更新为最新成本，！是否需要调整？");
    messages.clear();
    messages.answers = {QMessageBox::No};
    w->bCheck->trigger();
    EXPECT_EQ(messages.texts(), QStringList{question});
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G2'")).toDouble(), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM CKAdjustPc")).toInt(), 0);
    messages.clear();
    messages.answers = {QMessageBox::Yes};
    // The refused approval left the document open, so the same one can be approved now. The 10
    // pieces are then worth 10 x 5 = 50.
    w->bCheck->trigger();
    EXPECT_EQ(messages.texts().value(0), question);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G2'")).toDouble(), 5)
        << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT Amount FROM CKCurrStore WHERE GoodsNo='G2'")).toDouble(), 50);
}

// Entered by keys through its window while the goods cost 20 (100 in stock), an adjustment to 28
// is approved after a receipt of 100 at 30 has moved the cost to 25: approved, the goods cost 28;
// un-approved, the 25 its approval found; the receipt's un-approval then brings them back to 100
// at 20 (value 2000).
TEST_P(CostAdjustWindow, AnAdjustmentEnteredBeforeAnotherApprovalPutsBackTheCostItFound)
{
    // Set before the opening stock comes in, so that the 100 pieces start at 20 each, a value of
    // 2000.
    db().exec(QStringLiteral("UPDATE JBGoods SET CostPrice=20 WHERE GoodsNo='G2'"));
    coretest::approveOpeningStock(db(), QStringLiteral("K1"), {{QStringLiteral("G2"), QStringLiteral("001"), QStringLiteral("001"), 100}});
    // Both helpers query afresh on each call, so they show the state after the latest step; the
    // value is summed over all stores.
    const auto cost = [&] { return db().scalar(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G2'")).toDouble(); };
    const auto value = [&] { return db().scalar(QStringLiteral("SELECT SUM(Amount) FROM CKCurrStore WHERE GoodsNo='G2'")).toDouble(); };
    auto *w = qobject_cast<retail::TfrmCKAdjPrice *>(openDocumentWindow(QStringLiteral("NCKAdirice"), documents::costAdjustmentKind()));
    ASSERT_NE(w, nullptr);
    // Key strokes need a window that is shown, unlike the direct triggers of the first test.
    w->window()->show();
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m) { typeCommandKey(*w, k, m); };
    key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(w->bSave->isEnabled());
    EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("GoodsCode"), QStringLiteral("SP002")), QStringList{});
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("CKOPrice")).toDouble(), 20);
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 100);
    EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("CkNPrice"), QStringLiteral("28")), QStringList{});
    // 28 - 20 = 8 per piece, and 8 x 100 = 800.
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("Price")).toDouble(), 8);
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("Amount")).toDouble(), 800);
    messages.clear();
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('|')).toStdString();

    // Another workstation receives 100 at 30.
    documents::Document receipt(documents::counterSession(db(), QStringLiteral("张三")), documents::warehousePurchaseKind());
    // The receipt is built without the window, which keeps showing the line with the old cost of
    // 20. Header and line are each posted before the save, and the save comes before the approval.
    receipt.newDocument();
    for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"SupplierNo", QStringLiteral("S1")}, {"StoreNo", QStringLiteral("K1")}, {"InOutTypeNo", 1}, {"CollateType", 0}})
        receipt.header().setValue(QLatin1String(f), v);
    receipt.header().post();
    receipt.lines().append();
    for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G2")}, {"Quantity", 100}, {"Price", 30}, {"BuyAmount", 3000}, {"Amount", 3000}})
        receipt.lines().setValue(QLatin1String(f), v);
    receipt.lines().post();
    receipt.save();
    receipt.approve();
    // The average of both lots: (100 x 20 + 100 x 30) / 200 = 25.
    EXPECT_DOUBLE_EQ(cost(), 25);

    // Approved and un-approved by the window's keys, the question answered 是 by a click (Enter
    // would keep the costs: the approval's question defaults to 否).
    const struct {
        const char *step;
        Qt::Key key;
        int flag;
        double cost, value;
    } steps[] = {{"approved", Qt::Key_C, 1, 28, 5600}, {"un-approved", Qt::Key_U, 0, 25, 5000}};
    // With 200 pieces in stock the values are 200 x 28 = 5600 and 200 x 25 = 5000. Un-approval
    // must return to 25, the cost at approval, and not to the 20 stored on the line.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        // Created before the key is sent, because the question opens while the key is being
        // handled. A new one for each step keeps the texts of the steps apart.
        coretest::BoxesAnsweredYes boxes;
        key(s.key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM CKAdjustPc")).toInt(), s.flag) << boxes.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_DOUBLE_EQ(cost(), s.cost);
        EXPECT_DOUBLE_EQ(value(), s.value);
    }
    // The line still shows the cost found on entry; neither approval nor un-approval rewrites it.
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("CKOPrice")).toDouble(), 20);
    // Taking the receipt out leaves 5000 - 3000 = 2000 for 100 pieces, which is 20 each again.
    receipt.unapprove();
    EXPECT_DOUBLE_EQ(cost(), 20);
    EXPECT_DOUBLE_EQ(value(), 2000);
}

TAVRO_INSTANTIATE_ENGINES(CostAdjustWindow);
