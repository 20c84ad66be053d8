#include "documentwindowfixture.h"
#include "openingstock.h"

#include "costadjust/costadjust.h"

#include "tavro/documents/retailkinds.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/retail/registerforms.h"
#include "tavro/test/booksbalance.h"

using namespace tavro;

namespace {

class CostAdjustWindow : public doctest::DocumentWindowFixture {
protected:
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
    coretest::approveOpeningStock(db(), QStringLiteral("K1"), {{QStringLiteral("G2"), QStringLiteral("001"), QStringLiteral("001"), 10}});
    auto *w = qobject_cast<retail::TfrmCKAdjPrice *>(openDocumentWindow(QStringLiteral("NCKAdirice"), documents::costAdjustmentKind()));
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    typeGoods(*w, 0, QStringLiteral("SP002"));
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("CKOPrice")), 3);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 10);
    w->dtsDetail.setValue(QStringLiteral("CkNPrice"), 4.5);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Price")), 1.5);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Amount")), 15);
    w->dtsDetail.setValue(QStringLiteral("Price"), 2);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("CkNPrice")), 5);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Amount")), 20);
    w->dtsDetail.post();
    messages.clear();
    w->bSave->trigger();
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
    w->bCheck->trigger();
    EXPECT_EQ(messages.texts().value(0), question);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G2'")).toDouble(), 5)
        << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT Amount FROM CKCurrStore WHERE GoodsNo='G2'")).toDouble(), 50);
}

TAVRO_INSTANTIATE_ENGINES(CostAdjustWindow);
