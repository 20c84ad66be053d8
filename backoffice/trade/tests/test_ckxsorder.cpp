#include "documentwindowfixture.h"

#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/postings.h"
#include "tavro/trade/registerforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

using coretest::pumpEvents;

class CKXSOrderWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }
    TfrmRootOrderBill *openWindow()
    {
        TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NCKSaleORder"), documents::salesDeliveryKind());
        return w;
    }
    // An approved sales order of KH01 from CK01: SP002 x 10 at 8, 30 received in advance.
    QString approvedOrder()
    {
        return approvedSalesDocument(documents::salesOrderKind(), 10, {{"SettleTypeFlag", 2}, {"PreAmount", 30}, {"RePayType", "A1"}});
    }
    // A new delivery of KH01 from CK01 filled from the order through the source picker.
    void fillFrom(TfrmRootOrderBill *w, const QString &order)
    {
        w->bAdd->trigger();
        w->findChild<QComboBox *>(QStringLiteral("suiCmbInStoreType"))->setCurrentIndex(0);
        w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
        w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
        EXPECT_EQ(pickSource(*w, QStringLiteral("选择销售订单")), order);
    }
    double value(const QString &sql, const QString &no = {})
    {
        return db().scalar(sql, no.isEmpty() ? Params{} : Params{no}).toDouble();
    }
};

} // namespace

// Through its menu command, a plain operator takes a delivery over from an approved order: the
// open lines, the order's pre-receipt (to the first delivery only), settles it with money at
// approval, un-approves and reverses it; a delivery of the retail day close refuses un-approval.
TEST_P(CKXSOrderWindow, ADeliveryIsTakenOverSettledApprovedAndReversed)
{
    const QString order = approvedOrder();
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A1'")), 30);
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("销售出库单"));
    fillFrom(w, order);
    EXPECT_EQ(w->HeaderText(QStringLiteral("BillOrderNo")), order);
    EXPECT_EQ(w->HeaderText(QStringLiteral("Memo")), QStringLiteral("由销售订单《") + order + QStringLiteral("》生成"));
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("OrderPreAmt")), 30);
    EXPECT_TRUE(w->findChild<QWidget *>(QStringLiteral("lblOrderPr"))->isVisibleTo(w));
    w->dtsDetail.moveTo(0);
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("GoodsCode")), QStringLiteral("SP002"));
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 10);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("CKPrice")), 3);
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("RelatedOrderNo")), order);
    // deliver 6 of the 10 now, settled with money: 18 received, 30 carried from the advance
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 6);
    w->dtsDetail.post();
    w->findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"))->click();
    w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("PatchAmount")), 18);
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("ThisPayAmount")), 48);
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString first = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(value(QStringLiteral("SELECT InOutTypeNo FROM CKXSCheck WHERE OrderNo=?"), first), 1);
    w->bCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT CheckFlag FROM CKXSCheck WHERE OrderNo=?"), first), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")), -6);
    EXPECT_EQ(value(QStringLiteral("SELECT NeedRecive FROM JBClient WHERE ClientNo='KH1'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT AdvanceAmount FROM JBClient WHERE ClientNo='KH1'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A1'")), 48);
    EXPECT_EQ(value(QStringLiteral("SELECT OutStoreQty FROM XSOrderDetail WHERE OrderNo=?"), order), 6);

    // the rest of the order, without the pre-receipt the first delivery carries
    fillFrom(w, order);
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 4);
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("OrderPreAmt")), 0);
    EXPECT_FALSE(w->findChild<QWidget *>(QStringLiteral("lblOrderPr"))->isVisibleTo(w));
    w->bCancel->trigger();

    // un-approval takes the settlement back, red reversal the goods and the money
    w->OpenDocument(first);
    w->bUnCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT CheckFlag FROM CKXSCheck WHERE OrderNo=?"), first), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT AdvanceAmount FROM JBClient WHERE ClientNo='KH1'")), 30);
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A1'")), 30);
    w->bCheck->trigger();
    w->bRed->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT HasRed FROM CKXSCheck WHERE OrderNo=?"), first), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A1'")), 30);
    EXPECT_EQ(value(QStringLiteral("SELECT AdvanceAmount FROM JBClient WHERE ClientNo='KH1'")), 30);

    // a delivery of the retail day close
    db().exec(QStringLiteral("UPDATE CKXSCheck SET HasRed=0, RedFlag=0, Operator='零售收银员', CollateType=0 WHERE OrderNo=?"), Params{first});
    w->OpenDocument(first);
    w->bUnCheck->trigger();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("该单为前台收银单，不能反审核。"));
    EXPECT_EQ(value(QStringLiteral("SELECT CheckFlag FROM CKXSCheck WHERE OrderNo=?"), first), 1);
}

// Choosing a source needs a new document and a type.
TEST_P(CKXSOrderWindow, TheSourceIsChosenForANewDocumentOfAType)
{
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    auto *bt = w->findChild<QPushButton *>(QStringLiteral("bt"));
    bt->click();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("单据不是新增单据，不能选单号"));
    w->bAdd->trigger();
    w->findChild<QComboBox *>(QStringLiteral("suiCmbInStoreType"))->setCurrentIndex(-1);
    bt->click();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("请选择出库类型"));
}

// A return-in taken over from an approved, unsettled sales return: the goods come back into the
// store, the receivable falls, the return counts what came back and can no longer be un-approved;
// un-approving the return-in undoes all of it.
TEST_P(CKXSOrderWindow, AReturnInIsTakenOverFromASalesReturn)
{
    const QString ret = approvedSalesDocument(documents::salesReturnKind(), 5);
    documents::Document r(documents::counterSession(db(), QStringLiteral("张三")), documents::salesReturnKind());
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->findChild<QComboBox *>(QStringLiteral("suiCmbInStoreType"))->setCurrentIndex(1);
    w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    EXPECT_EQ(pickSource(*w, QStringLiteral("选择销售退回单")), ret);
    EXPECT_EQ(w->HeaderText(QStringLiteral("BillOrderNo")), ret);
    EXPECT_EQ(w->HeaderText(QStringLiteral("Memo")), QStringLiteral("由销售退回单《") + ret + QStringLiteral("》生成"));
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 5);
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString in = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(value(QStringLiteral("SELECT InOutTypeNo FROM CKXSCheck WHERE OrderNo=?"), in), 2);
    w->bCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT CheckFlag FROM CKXSCheck WHERE OrderNo=?"), in), 1) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")), 5);
    EXPECT_EQ(value(QStringLiteral("SELECT NeedRecive FROM JBClient WHERE ClientNo='KH1'")), -40);
    EXPECT_EQ(value(QStringLiteral("SELECT InStoreQty FROM XSReOrderDetail WHERE OrderNo=?"), ret), 5);
    r.load(ret);
    EXPECT_EQ(test::thrownBy([&] { r.unapprove(); }).text(), QStringLiteral("该单已出库，不能反审核！"));

    w->bUnCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT CheckFlag FROM CKXSCheck WHERE OrderNo=?"), in), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT NeedRecive FROM JBClient WHERE ClientNo='KH1'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT InStoreQty FROM XSReOrderDetail WHERE OrderNo=?"), ret), 0);
}

TAVRO_INSTANTIATE_ENGINES(CKXSOrderWindow);
