#include "documentwindowfixture.h"

#include "tavro/documents/purchasing.h"
#include "tavro/trade/registerforms.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

class BuyReturnWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }
};

} // namespace

// Through its menu command a plain operator enters a return settled by 清货, saves and approves
// it (a return-out takes the goods out of the store) and un-approves it again.
TEST_P(BuyReturnWindow, AReturnIsEnteredApprovedAndUnapproved)
{
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NJHReORder"), documents::purchaseReturnKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("采购退回单"));
    auto *source = w->findChild<QLineEdit *>(QStringLiteral("suidbBuyOrder"));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isReadOnly());
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    w->findChild<QCheckBox *>(QStringLiteral("chkSelectStore"))->click();
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 1);
    enterAndSaveTwoLines(*w);
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    ASSERT_FALSE(no.isEmpty());
    auto g2 = [&] { return db().scalar(QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")).toDouble(); };
    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHReOrder WHERE OrderNo=?"), Params{no}).toInt(), 1)
        << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT InOutTypeNo FROM CKJHCheck WHERE BillOrderNo=?"), Params{no}).toInt(), 2);
    EXPECT_EQ(g2(), -10);
    w->bUnCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHReOrder WHERE OrderNo=?"), Params{no}).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CKJHCheck WHERE BillOrderNo=?"), Params{no}).toInt(), 0);
    EXPECT_EQ(g2(), 0);
}

TAVRO_INSTANTIATE_ENGINES(BuyReturnWindow);
