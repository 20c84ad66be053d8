#include "documentwindowfixture.h"

#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/postings.h"
#include "tavro/trade/registerforms.h"
#include "tavro/test/xlsreadback.h"
#include "tavro/widgets/gridexport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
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
    // A new document of KH01 from CK01 of the type (0 delivery, 1 return-in).
    static void startNew(TfrmRootOrderBill *w, int type)
    {
        w->bAdd->trigger();
        w->findChild<QComboBox *>(QStringLiteral("suiCmbInStoreType"))->setCurrentIndex(type);
        w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
        w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    }
    // A new delivery filled from the order through the source picker.
    void fillFrom(TfrmRootOrderBill *w, const QString &order)
    {
        startNew(w, 0);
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
    startNew(w, 1);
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

// One delivery has one amount: 1.5 at 8.41 taxed 13% is 12.615 + 1.64 = 14.255, which its line,
// the footer, the header's labels, the printed header, total and capital line and the exported
// sheet all read as 14.26, and which settles it whole.
TEST_P(CKXSOrderWindow, OneDeliveryHasOneAmountInLinesFooterLabelsPrintAndExport)
{
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    startNew(w, 0);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 1.5);
    w->dtsDetail.setValue(QStringLiteral("Price"), 8.41);
    w->dtsDetail.setValue(QStringLiteral("TaxRate"), 13);
    w->dtsDetail.post();
    const auto cell = [&](const char *field) {
        const int c = w->dbgDetail->columnIndex(QLatin1String(field));
        return w->dbgDetail->view()->model()->index(0, c).data().toString();
    };
    EXPECT_EQ(cell("TaxAmount"), QStringLiteral("1.64"));
    EXPECT_EQ(cell("Amount"), QStringLiteral("14.26"));
    EXPECT_EQ(w->dbgDetail->footerText(w->dbgDetail->columnIndex(QStringLiteral("Amount"))), QStringLiteral("14.26"));
    // settled at once: the read-only total of the header reads as the footer, the input to be
    // received keeps what settles the amount whole
    w->findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"))->click();
    w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));
    EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("lblThisPayAmount"))->text(), QStringLiteral("14.26"));
    EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("suiThisPatchAmount"))->text(), QStringLiteral("14.255"));
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM CKXSCheckDetail WHERE OrderNo=?"), no), 14.255);
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM CKXSCheck WHERE OrderNo=?"), no), 14.255);
    w->bCheck->trigger();
    // the money received is the amount, the client owes nothing
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A1'")), 14.255);
    EXPECT_EQ(value(QStringLiteral("SELECT NeedRecive FROM JBClient WHERE ClientNo='KH1'")), 0);
    EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("lblDBPayAmount"))->text(), QStringLiteral("14.26"));

    const QString file = tavro::test::scratchFolder() + QStringLiteral("/delivery_amount_%1").arg(int(GetParam()));
    const QString printed = printedText(*w, QStringLiteral("销售出库单"), file + QStringLiteral(".pdf"));
    for (const QString &expected : {QStringLiteral("金额：14.26"), QStringLiteral("金额大写：拾肆元贰角陆分")})
        EXPECT_TRUE(printed.contains(expected)) << expected.toStdString() << "\n" << printed.toStdString();
    EXPECT_GE(printed.count(QStringLiteral("14.26")), 3) << printed.toStdString();   // header, line, total
    EXPECT_FALSE(printed.contains(QStringLiteral("14.255")) || printed.contains(QStringLiteral("14.25 ")) || printed.contains(QStringLiteral("1.6399")))
        << printed.toStdString();

    tavro::ScopedSaveFileDialog dialog([&](QWidget *, const QString &, const QString &) { return file; });
    w->bExcel->setEnabled(true);
    w->bExcelExecute();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据已导出到文件：\n") + QDir::toNativeSeparators(file + QStringLiteral(".xls"))});
    messages.clear();
    const tavro::test::XlsCells sheet = tavro::test::readXlsBack(file + QStringLiteral(".xls"));
    ASSERT_GE(sheet.size(), 3);
    const int amount = int(sheet.first().indexOf(QVariant(QStringLiteral("金额"))));
    ASSERT_GE(amount, 0);
    EXPECT_EQ(sheet.at(1).at(amount).toDouble(), 14.26);      // the line
    EXPECT_EQ(sheet.last().at(amount).toDouble(), 14.26);     // the total
}

TAVRO_INSTANTIATE_ENGINES(CKXSOrderWindow);
