#include "documentwindowfixture.h"

#include "tavro/trade/registerforms.h"
#include "../src/xspay.h"

#include <QComboBox>
#include <QTableView>
#include <QToolButton>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

using coretest::pumpEvents;

class XSPayWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }
    TfrmRootOrderBill *openWindow() { return openDocumentWindow(QStringLiteral("NXSPay"), documents::customerReceiptKind()); }
    // An approved delivery of SP002 x 10 at 8 to KH01, unpaid.
    QString approvedDelivery()
    {
        documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
        s.minusStorage = true;   // nothing in stock: the test is about the money
        documents::Document d(s, documents::salesDeliveryKind());
        d.newDocument();
        Dataset &h = d.header();
        h.setValue(QStringLiteral("InOutTypeNo"), 1);
        h.setValue(QStringLiteral("ClientNo"), QStringLiteral("KH1"));
        h.setValue(QStringLiteral("StoreNo"), QStringLiteral("K1"));
        h.post();
        Dataset &l = d.lines();
        l.append();
        for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"SerialNo", 1}, {"GoodsNo", "G2"}, {"Quantity", 10}, {"Price", 8}, {"SaleAmount", 80}, {"Amount", 80}, {"CKPrice", 3}})
            l.setValue(QLatin1String(f), v);
        l.post();
        d.save();
        d.approve();
        return d.number();
    }
    double value(const QString &sql) { return db().scalar(sql).toDouble(); }
};

} // namespace

// Through its menu command a plain operator takes an open delivery into a receipt through the
// open-receivables dialog, allocates the amount, saves and approves it; the receivable and the
// account follow. A pay type without documents refuses the picking, and a settlement from the
// advance above it stays unsaved when the operator answers No.
TEST_P(XSPayWindow, AReceiptSettlesAnOpenDelivery)
{
    const QString delivery = approvedDelivery();
    EXPECT_EQ(value(QStringLiteral("SELECT NeedRecive FROM JBClient WHERE ClientNo='KH1'")), 80);
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("销售收款单"));
    auto *type = w->findChild<QComboBox *>(QStringLiteral("suicmbPayType"));
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
    w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));
    type->setCurrentIndex(3);
    w->findChild<QToolButton *>(QStringLiteral("btBB"))->click();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("非应收款不能选单！"));
    type->setCurrentIndex(0);
    w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));
    {
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *d = qobject_cast<trade::TfrmSelectReciveDetail *>(form);
            if (!d)
                return 0;
            EXPECT_EQ(d->windowTitle(), QStringLiteral("收款选择销售单"));
            d->show();
            pumpEvents();
            EXPECT_EQ(d->dtsMain.rowCount(), 1);
            d->dbgMain->view()->selectRow(0);
            d->btSelectClick();
            return int(QDialog::Accepted);
        });
        w->findChild<QToolButton *>(QStringLiteral("btBB"))->click();
    }
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("PayOrderNo")).toString(), delivery);
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("NowCollated")).toDouble(), 80);
    w->dtsMain.setValue(QStringLiteral("Amount"), 50);
    w->findChild<QToolButton *>(QStringLiteral("spbtAutoPay"))->click();
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("NowCollated")).toDouble(), 50);
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    w->bCheck->trigger();
    EXPECT_EQ(value(QStringLiteral("SELECT NeedRecive FROM JBClient WHERE ClientNo='KH1'")), 30);
    EXPECT_EQ(value(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A1'")), 50);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT PayAmount FROM CKXSCheck WHERE OrderNo=?"), Params{delivery}).toDouble(), 50);

    // from the advance, more than the client has paid in advance: No keeps it unsaved
    const int saved = value(QStringLiteral("SELECT COUNT(*) FROM XSReceive"));
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
    type->setCurrentIndex(2);
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("Amount")), 0);
    w->dtsMain.setValue(QStringLiteral("Amount"), 10);
    messages.answers << QMessageBox::No;
    w->bSave->trigger();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("您输的收款金额大于客户的预收金额，是否需要保存？"));
    EXPECT_TRUE(w->bSave->isEnabled());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM XSReceive")), saved);
}

TAVRO_INSTANTIATE_ENGINES(XSPayWindow);
