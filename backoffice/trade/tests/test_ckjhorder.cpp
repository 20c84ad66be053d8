/*
 * Drives the purchase receipt window as an operator would, through its buttons, combo boxes and
 * datasets, and checks each step against the database tables and the printed page. Test data is
 * built through the document layer or typed into the window; the window then saves, approves,
 * reverses, copies or prints it. Order matters in each test: a document has to be new before it
 * takes a source over, saved before it is approved, and approved before it is reversed. Texts
 * shown to the user collect in the fixture's messages, so tests clear that list just before an
 * action whose messages they compare exactly.
 */
#include "documentwindowfixture.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/textdate.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/purchasing.h"
#include "tavro/documents/session.h"
#include "tavro/masterdata/printbarcode.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/test/screenshot.h"
#include "tavro/trade/registerforms.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

using coretest::pumpEvents;

// Binds the shared document window fixture to the purchase receipt: which forms are registered,
// which menu command opens the window, and which order a receipt can be taken over from.
class CKJHOrderWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override
    {
        // The label dialog is the master data's.
        masterdata::registerForms(core::formRegistry());
        trade::registerForms(core::formRegistry());
    }
    // Opens by menu command name and document kind together, so a test that uses it also covers
    // the route from the menu to the form.
    TfrmRootOrderBill *openWindow() { return openDocumentWindow(QStringLiteral("NCKBuyOrder"), documents::warehousePurchaseKind()); }

    // An approved purchase order of supplier S1 into store K1: 40 pairs of SP002 at 5, with a
    // prepayment of 100 from account A1.
    QString approvedOrder()
    {
        documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
        documents::Document o(s, documents::purchaseOrderKind());
        o.newDocument();
        Dataset &h = o.header();
        h.setValue(QStringLiteral("SupplierNo"), QStringLiteral("S1"));
        h.setValue(QStringLiteral("StoreNo"), QStringLiteral("K1"));
        h.setValue(QStringLiteral("SettleTypeFlag"), 2);
        // Approving the order pays this 100 out of A1. The account therefore already stands at
        // -100 before a receipt exists, and the balances expected further down start from there.
        h.setValue(QStringLiteral("PreAmount"), 100);
        h.setValue(QStringLiteral("RePayType"), QStringLiteral("A1"));
        h.post();
        Dataset &l = o.lines();
        l.append();
        l.setValue(QStringLiteral("SerialNo"), 1);
        l.setValue(QStringLiteral("GoodsNo"), QStringLiteral("G2"));
        l.setValue(QStringLiteral("Quantity"), 40);
        l.setValue(QStringLiteral("Price"), 5);
        // The amounts are written out, 40 x 5 = 200 each, and the later settlement and masking
        // checks rely on that 200.
        l.setValue(QStringLiteral("BuyAmount"), 200);
        l.setValue(QStringLiteral("Amount"), 200);
        l.post();
        // The order is stored first and approved second; the source picker filters on CheckFlag=1,
        // so an order left unapproved would not be offered.
        o.save();
        o.approve();
        return o.number();
    }
    // Reads flags, quantities and money alike as a double, which lets one helper serve all the
    // comparisons with plain numbers.
    double num(const QString &sql, const Params &p = {}) { return db().scalar(sql, p).toDouble(); }
};

} // namespace

// Through its menu command a plain operator takes a receipt over from an approved order (with the
// order's prepayment), settles it at once, saves, approves, un-approves and reverses it in red;
// stock, payable, account and the order's received quantities follow each step.
TEST_P(CKJHOrderWindow, AReceiptIsTakenOverSettledApprovedAndReversed)
{
    const QString order = approvedOrder();
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("采购入库单"));
    auto *type = w->findChild<QComboBox *>(QStringLiteral("suiCmbInStoreType"));
    auto *bt = w->findChild<QPushButton *>(QStringLiteral("bt"));
    auto *collate = w->findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"));
    // The three pointers are used without further checks, so a renamed control ends the test here
    // instead of crashing it.
    ASSERT_TRUE(type && bt && collate);

    // only a new document takes a source over
    messages.clear();
    bt->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("单据不是新增单据，不能选单号")});

    w->bAdd->trigger();
    EXPECT_EQ(type->currentText(), QStringLiteral("进货收货"));
    EXPECT_TRUE(type->isEnabled());
    QString where;
    // The callback runs on the open picker and copies its filter out, because the dialog is gone
    // by the time the filter is checked. The call itself yields the number of the order picked.
    EXPECT_EQ(pickSource(*w, QStringLiteral("选择进货订单"), {}, [&](documentforms::TfrmRootSelectOrder &p) { where = p.WhereStr(); }),
              order);
    EXPECT_TRUE(where.contains(QStringLiteral("CheckFlag=1"))) << where.toStdString();
    EXPECT_EQ(w->HeaderText(QStringLiteral("BillOrderNo")), order);
    EXPECT_EQ(w->HeaderText(QStringLiteral("SupplierName")), QStringLiteral("东方布业"));
    // isVisibleTo asks whether the label would show if the window did, so the check holds even
    // while the window itself is not on screen.
    EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("lblOrderPreAmt"))->isVisibleTo(w));
    // The dataset getters used below read the current row, so the cursor has to stand on the first
    // line taken over.
    w->dtsDetail.moveTo(0);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 40);
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("GoodsCode")), QStringLiteral("SP002"));

    // "结款": the payment is the total less the order's prepayment
    collate->click();
    // The order's goods come to 200 and its prepayment covers 100, which leaves 200 - 100 = 100 to
    // pay now.
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("PatchAmount")), 100);
    // The account is entered by its code in the name field; the window resolves it to the key A1
    // in RePayType.
    w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("RePayType")), QStringLiteral("A1"));
    tavro::test::saveScreenshot(w, QStringLiteral("purchase-receipt"));
    w->bSave->trigger();
    // A disabled save button is the sign that the save went through. If it is still enabled, the
    // collected messages are printed to tell why.
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(num(QStringLiteral("SELECT OrderPreAmt FROM CKJHCheck WHERE OrderNo=?"), Params{no}), 100);
    EXPECT_EQ(num(QStringLiteral("SELECT InOutTypeNo FROM CKJHCheck WHERE OrderNo=?"), Params{no}), 1);
    EXPECT_FALSE(type->isEnabled());

    // These lambdas query the tables anew on each call, so the same five figures can be compared
    // after approval, un-approval and red reversal.
    auto stock = [&] { return num(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")); };
    auto needPay = [&] { return num(QStringLiteral("SELECT NeedPay FROM JBSupplier WHERE SupplierNo='S1'")); };
    auto advance = [&] { return num(QStringLiteral("SELECT AdvanceAmount FROM JBSupplier WHERE SupplierNo='S1'")); };
    auto account = [&] { return num(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A1'")); };
    auto received = [&] { return num(QStringLiteral("SELECT InStoreQty FROM JHOrderDetail WHERE OrderNo=?"), Params{order}); };
    w->bCheck->trigger();
    EXPECT_EQ(num(QStringLiteral("SELECT CheckFlag FROM CKJHCheck WHERE OrderNo=?"), Params{no}), 1);
    EXPECT_EQ(stock(), 40);
    EXPECT_EQ(needPay(), 0);     // 200 received: 100 paid now and the order's prepayment carried
    EXPECT_EQ(advance(), 0);     // the prepayment is used up
    EXPECT_EQ(account(), -200);  // the prepayment and this payment
    EXPECT_EQ(received(), 40);
    // The paid amount is the receipt's purchase amount: masked for this operator without 查看进货价.
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lblPayAmount2"))->text(), withheldText());
    // And its print: the prices, amounts, their totals and the amount in capitals come masked.
    QAction *print = nullptr;
    // Takes the first print layout in the menu: the !print condition keeps later matches from
    // replacing it.
    for (QAction *a : w->suiPrintMenu->actions())
        if (a->objectName().startsWith(QLatin1String("Pm")) && !print)
            print = a;
    ASSERT_TRUE(print && print->isEnabled());
    const QString page = coretest::printedPdfText([print] { print->trigger(); }, QDir(core::programHome()).filePath(QStringLiteral("receipt.pdf")));
    // Figures are compared as whole words, since a bare 5 or 200 could also occur inside a
    // document number or a date.
    const QStringList words = page.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The goods code and the mask must be there first; otherwise an empty page would pass the
    // checks for absent figures below.
    EXPECT_TRUE(words.contains(QStringLiteral("SP002")) && words.contains(withheldText())) << page.toStdString();
    for (const QString &figure : {QStringLiteral("200"), QStringLiteral("200.00"), QStringLiteral("5"), QStringLiteral("5.00")})
        EXPECT_FALSE(words.contains(figure)) << figure.toStdString() << "\n" << page.toStdString();
    EXPECT_FALSE(page.contains(core::AmountToChinese(200))) << page.toStdString();
    // A masked total must not turn into a sum of zero either, so no line with the total's caption
    // may hold a lone 0.
    for (const QString &line : page.split(u'\n'))
        if (line.contains(QStringLiteral("合计")))
            EXPECT_FALSE(line.split(QRegularExpression(QStringLiteral("\\s+"))).contains(QStringLiteral("0"))) << line.toStdString();
    EXPECT_TRUE(w->bUnCheck->isEnabled() && w->bRed->isEnabled());

    // Only the receipt's effects are undone: the account goes from -200 back to -100 and the
    // advance returns to 100, because the order and its prepayment still stand.
    w->bUnCheck->trigger();
    EXPECT_EQ(num(QStringLiteral("SELECT CheckFlag FROM CKJHCheck WHERE OrderNo=?"), Params{no}), 0);
    EXPECT_EQ(stock(), 0);
    EXPECT_EQ(needPay(), 0);
    EXPECT_EQ(advance(), 100);
    EXPECT_EQ(account(), -100);
    EXPECT_EQ(received(), 0);

    // Red reversal starts from an approved receipt, so it is approved once more. This is also the
    // second of the two approvals counted in the log at the end.
    w->bCheck->trigger();
    messages.clear();
    w->bRed->trigger();
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"))) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(num(QStringLiteral("SELECT HasRed FROM CKJHCheck WHERE OrderNo=?"), Params{no}), 1);
    // The original's row in the table is marked HasRed, while the document now held by the window
    // carries RedFlag.
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("RedFlag")), 1);
    // Reversal ends at the same figures as un-approval: stock 40 - 40 = 0, account -200 + 100 =
    // -100, and the order counts nothing as received.
    EXPECT_EQ(stock(), 0);
    EXPECT_EQ(needPay(), 0);
    EXPECT_EQ(advance(), 100);
    EXPECT_EQ(account(), -100);
    EXPECT_EQ(received(), 0);

    const Dataset log = db().query(QStringLiteral("SELECT ActionContent FROM XTUserLog WHERE ModuleNo='frmCKJHOrder'"));
    QStringList lines;
    for (int r = 0; r < log.rowCount(); ++r)
        lines << log.value(r, 0).toString();
    // QStringList::count matches whole entries, so the blank before the bracket and the document
    // number must agree exactly.
    EXPECT_EQ(lines.count(QStringLiteral("审核[采购入库单 ]完毕,单据编号为(") + no + QLatin1Char(')')), 2) << lines.join(QLatin1Char('\n')).toStdString();
}

// A document whose type is blank is not saved: the refusal names the type and puts the cursor
// in its box; a source is chosen only with a type.
TEST_P(CKJHOrderWindow, BlankTypeIsNeitherTakenOverNorSaved)
{
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    // A widget in a hidden window cannot hold the keyboard focus, so the window is shown for the
    // focus check at the end.
    w->window()->show();
    auto *type = w->findChild<QComboBox *>(QStringLiteral("suiCmbInStoreType"));
    w->bAdd->trigger();
    type->setCurrentIndex(-1);
    messages.clear();
    w->findChild<QPushButton *>(QStringLiteral("bt"))->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择入库类型")});
    // Supplier, store and one goods line are filled in so that the type is all the save can
    // complain about.
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 3);
    w->dtsDetail.post();
    messages.clear();
    w->bSave->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择入库类型")});
    EXPECT_TRUE(w->bSave->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), type);
    // The test stores no receipt of its own beforehand, so a count over the whole table proves
    // that the refused save wrote nothing.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CKJHCheck")).toInt(), 0);
}

// A receipt of lines at 150, 122.2, 10.625, 75 and 37.5 is worth 395.325: its lines, its footer, the
// printed header, total and capital line read 395.33 (10.63 for the third line), a cent above what
// rounding the binary sum (395.32499999999999) would give.
TEST_P(CKJHOrderWindow, AHalfCentTotalReadsTheSameOnScreenAndPaper)
{
    db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', '90002', '01')"));   // sees purchase prices
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->findChild<QComboBox *>(QStringLiteral("suiCmbInStoreType"))->setCurrentIndex(0);
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    // With quantity 1 each amount equals its price. Added exactly they give 395.325, but 122.2 has
    // no exact binary form, so the double sum falls just below the half cent and plain rounding
    // would give 395.32.
    const double prices[] = {150, 122.2, 10.625, 75, 37.5};
    for (int row = 0; row < 5; ++row) {
        typeGoods(*w, row, QStringLiteral("SP002"));
        w->dtsDetail.setValue(QStringLiteral("Quantity"), 1);
        w->dtsDetail.setValue(QStringLiteral("Price"), prices[row]);
        w->dtsDetail.post();
    }
    const int amount = w->dbgDetail->columnIndex(QStringLiteral("Amount"));
    EXPECT_EQ(w->dbgDetail->view()->model()->index(2, amount).data().toString(), QStringLiteral("10.63"));
    EXPECT_EQ(w->dbgDetail->footerText(amount), QStringLiteral("395.33"));
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    // The footer is read again because saving must not change the total the operator saw while
    // typing.
    EXPECT_EQ(w->dbgDetail->footerText(amount), QStringLiteral("395.33"));

    // The test parameter goes into the file name, so runs with different parameters do not
    // overwrite each other's PDF.
    const QString printed = printedText(*w, QStringLiteral("采购入库单"), tavro::test::scratchFolder() + QStringLiteral("/receipt_%1.pdf").arg(int(GetParam())));
    for (const QString &expected : {QStringLiteral("金额：395.33"), QStringLiteral("10.63"), QStringLiteral("金额大写：叁佰玖拾伍元叁角叁分")})
        EXPECT_TRUE(printed.contains(expected)) << expected.toStdString() << "\n" << printed.toStdString();
    EXPECT_GE(printed.count(QStringLiteral("395.33")), 2) << printed.toStdString();   // header and total
    // As a substring search this also catches an unrounded 395.325 on the page, not just a total
    // rounded down.
    EXPECT_FALSE(printed.contains(QStringLiteral("395.32"))) << printed.toStdString();
}

// Copy-as-new of a receipt that payments have settled: the copy carries the goods, not what was
// paid or written off against the original, nor its payment link.
TEST_P(CKJHOrderWindow, ACopyOfASettledReceiptStartsUnpaid)
{
    // Ten pairs at 5 received and settled at approval: 48 paid, 2 written off.
    documents::Document received(documents::counterSession(db(), QStringLiteral("张三")), documents::warehousePurchaseKind());
    received.newDocument();
    // 48 in money and 2 written off make 50, the full value of 10 pairs at 5, so approval settles
    // the receipt completely.
    for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"SupplierNo", "S1"}, {"StoreNo", "K1"}, {"InOutTypeNo", 1}, {"CollateType", 1}, {"RePayType", "A1"},
             {"PatchAmount", 48}, {"ThisAdjAmount", 2}, {"ThisPayAmount", 50}})
        received.header().setValue(0, QLatin1String(f), v);
    received.lines().append();
    for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"SerialNo", 1}, {"GoodsNo", "G2"}, {"Quantity", 10}, {"Price", 5}, {"BuyAmount", 50}, {"Amount", 50}})
        received.lines().setValue(QLatin1String(f), v);
    received.lines().post();
    received.save();
    received.approve();
    const QString no = received.number();
    TfrmRootOrderBill *w = openStoredDocument(documents::warehousePurchaseKind(), no);
    ASSERT_NE(w, nullptr);
    // Makes sure the original really shows a payment; without one, the zeros expected of the copy
    // would prove nothing.
    ASSERT_EQ(w->HeaderText(QStringLiteral("PayAmount")), QStringLiteral("48"));
    w->bCopy->trigger();
    EXPECT_NE(w->HeaderText(QStringLiteral("OrderNo")), no);
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("PayAmount")), 0);
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("AdjustAmount")), 0);
    EXPECT_TRUE(w->HeaderText(QStringLiteral("JHPayOrderNO")).isEmpty());
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    // Just two receipts exist by now, so excluding the original's number leaves the copy, and the
    // row count confirms it.
    const Dataset copy = db().query(QStringLiteral("SELECT PayAmount, AdjustAmount, Amount, CheckFlag FROM CKJHCheck WHERE OrderNo<>?"), Params{no});
    ASSERT_EQ(copy.rowCount(), 1);
    EXPECT_EQ(copy.value(0, QStringLiteral("PayAmount")).toDouble(), 0);
    EXPECT_EQ(copy.value(0, QStringLiteral("AdjustAmount")).toDouble(), 0);
    // The goods value of 50 is carried over, whereas CheckFlag is 0 although the original was
    // approved.
    EXPECT_EQ(copy.value(0, QStringLiteral("Amount")).toDouble(), 50);
    EXPECT_EQ(copy.value(0, QStringLiteral("CheckFlag")).toInt(), 0);
}

// "条码打印", on the toolbar and in the header menu, opens the label dialog over the receipt's
// stored colour x size rows; a new receipt without any gives a hint.
TEST_P(CKJHOrderWindow, BarcodeLabelsOfAReceipt)
{
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    auto *labels = w->findChild<QAction *>(QStringLiteral("N20"));
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->text(), QStringLiteral("条码打印"));
    EXPECT_TRUE(w->suiHeadMenu->actions().contains(labels));
    // widgetForAction gives null for an action that is not on the toolbar. Clicking the real
    // button also tests that it is wired up, which triggering the action would skip.
    QWidget *button = w->suitbHead->widgetForAction(labels);
    ASSERT_NE(button, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    // Supplier and store are entered but no goods, so there is nothing to label and the click has
    // to end in the hint.
    messages.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据为空，没有条码！")});
    enterAndSaveTwoLines(*w);
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    QString shown;
    {
        // The runner receives the modal form in place of a user, reads what it was opened with and
        // returns at once, so the click does not block. The braces limit it to this one click.
        core::ScopedModalRunner runner([&](QWidget *form) {
            // Any other form leaves the string empty, which makes the comparison below fail.
            if (auto *dialog = dynamic_cast<masterdata::TfrmPrintBarcode *>(form))
                shown = dialog->strBTableDetail + QLatin1Char(' ') + dialog->strBTableDetailCS + QLatin1Char(' ') + dialog->strBOrderNo;
            return 0;
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(shown, QStringLiteral("CKJHCheckDetail CKJHCheckDetailCS ") + no);
}

// The TEST_P bodies above are only patterns; googletest runs them once they are instantiated with
// parameter values, which GetParam then returns.
TAVRO_INSTANTIATE_ENGINES(CKJHOrderWindow);
