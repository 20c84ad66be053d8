// The till's queries opened from the main window's keys: the shop's sales with their lines,
// reprint and export, goods, cards, promotion goods and the warehouse's stock; each refused
// without its right.
#include "keycashier.h"
#include "ptypair.h"
#include "saletest.h"

#include "tavro/pos/mainwindow.h"
#include "tavro/pos/queryforms.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/tillprint.h"
#include "tavro/test/pdftext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/qttranslations.h"
#include "tavro/test/waits.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QStringDecoder>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

// The base for the query tests: a till with the cashier C01, four query rights and two goods, A at
// 10 and P at 20. Tests make sales with sell(), then press a key on the main window and examine
// the query window that opens, either through openWith() or through a KeyCashier that works by
// real key presses. Rights and goods go to the server, so tests of the offline mode add their own
// rows to local().
class TillQueryTest : public SaleTest {
protected:
    void SetUp() override
    {
        SaleTest::SetUp();
        // The base SetUp can skip or fail, but that ends only its own body. Without this check the
        // lines below would run on a till that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv("TAVRO_HOME", home.toUtf8());
        installMessageBoxes();
        for (int r : {RightSaleQuery, RightBrowseGoods, RightBrowseCards, RightStock})
            server().exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C01', ?)"), Params{r});
        addGoods(QStringLiteral("A"), 10);
        // The promotion of P ran through January 2020 and is long over; the promotion query is
        // later expected to list it all the same.
        addGoods(QStringLiteral("P"), 20, {{QStringLiteral("SalesType"), 1}, {QStringLiteral("SBeginDate"), QDateTime(QDate(2020, 1, 1), QTime())},
                                          {QStringLiteral("SEndDate"), QDateTime(QDate(2020, 1, 31), QTime())}});
    }
    void TearDown() override
    {
        qunsetenv("TAVRO_HOME");
        SaleTest::TearDown();
    }
    // Makes a sale paid in cash and returns its number. The totals are worked out before the cash
    // is set from realAmount(), and the number is read before NewSale() starts the next sale. Two
    // of A make 20, three make 30.
    QString sell(const QString &goods, double qty)
    {
        EXPECT_TRUE(sale.AddGoods(goods, QString(), false, 100, 0, qty));
        sale.RecalcSaleTotals();
        sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
        EXPECT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
        const QString number = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
        sale.NewSale();
        return number;
    }
    // Opens the query of key from the main window and hands it to check while it is shown.
    void openWith(int key, Qt::KeyboardModifiers mods, const std::function<void(TfrmQryBase *)> &check)
    {
        TfrmMain main;
        // The runner handles the dialogs the key opens: it shows each, lets pending events run,
        // calls check for a query window and closes it whatever check found. A dialog of another
        // kind is closed without check being called.
        ScopedModalRunner runner([&](QDialog *d) {
            d->show();
            QApplication::processEvents();
            if (auto *q = qobject_cast<TfrmQryBase *>(d))
                check(q);
            d->close();
            return 0;
        });
        // The dialog is run within this key press, so check may refer to the caller's local
        // variables: it has finished when openWith() returns.
        QTest::keyClick(&main, Qt::Key(key), mods);
    }
};

// A cashier without a mouse: Tab leaves a list for the next control and reaches the buttons
// below the lists, the arrows leave a list at its first and last row, Enter on a button moves on
// like on any field (Space presses it), and the focused button is marked.
TEST_P(TillQueryTest, TheSalesQueryIsWorkedWithTheKeyboardAlone)
{
    // Two sales make the first and the last row different, so leaving the list upwards and
    // downwards can be told from moving within it.
    sell(QStringLiteral("A"), 2);
    sell(QStringLiteral("A"), 3);
    TfrmMain main;
    KeyCashier k;
    // Written inside the step and read after it, because the window belongs to the key press that
    // opened it. It stays false if an assertion ends the step early.
    bool closedBySpace = false;
    k.on(QStringLiteral("frmQrySaleDetail"), [&](QWidget *w) {
        auto *q = static_cast<TfrmQrySaleDetail *>(w);
        const auto key = [](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), key, mods); };
        // At most 30 Tabs, so a control that cannot be reached fails the test and does not loop
        // for ever.
        const auto tabTo = [&](QWidget *target) {
            for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i)
                key(Qt::Key_Tab);
            return QApplication::focusWidget() == target;
        };
        QWidget *list = q->dbgMain->view();
        // A failed assertion here leaves only the lambda; the check of closedBySpace at the end
        // still reports it.
        ASSERT_TRUE(tabTo(list));
        EXPECT_EQ(q->dtsMain.recNo(), 0);
        key(Qt::Key_Up);   // at the first row: back to the field before the list
        EXPECT_EQ(QApplication::focusWidget(), q->edtEmployee);
        key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), list);
        key(Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_EQ(q->dtsMain.recNo(), 1);
        key(Qt::Key_Down);   // at the last row: on to the lines
        EXPECT_EQ(QApplication::focusWidget(), q->dbgDetail->view());
        key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), q->btnExportDetail);
        key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), q->btnPrint);
        key(Qt::Key_Tab);
        auto *leave = qobject_cast<QPushButton *>(QApplication::focusWidget());
        ASSERT_TRUE(leave);
        EXPECT_EQ(leave->text(), QStringLiteral("退 出"));
        // Taken while the button has the focus, for comparison with its look after Return has
        // moved the focus on.
        const QImage marked = leave->grab().toImage();
        key(Qt::Key_Return);   // moves on, does not leave
        EXPECT_TRUE(q->isVisible());
        EXPECT_NE(QApplication::focusWidget(), leave);
        EXPECT_NE(leave->grab().toImage(), marked);   // the mark went with the focus
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), leave);
        key(Qt::Key_Space);
        // Read at once, while w is still the window that Space was pressed in.
        closedBySpace = !q->isVisible();
    });
    QTest::keyClick(&main, Qt::Key_F9);
    // No step left pending means the sales window really opened; otherwise none of the checks
    // above would have run.
    EXPECT_FALSE(k.pendingSteps());
    EXPECT_TRUE(closedBySpace);
}

TEST_P(TillQueryTest, TheSalesListShowsLinesReprintsAndExports)
{
    const QString first = sell(QStringLiteral("A"), 2);
    sell(QStringLiteral("A"), 3);
    RecordingScope boxes;
    const QString pdf = home + QStringLiteral("/reprint.pdf");
    // Reprints are written to a PDF in place of a printer. The former printer is kept and put back
    // at the end, since the setting outlives this test's window.
    const TillPrinter before = setTillPrinter([&](const report::RenderedReport &r) { r.writePdf(pdf); });
    // The path is given without an ending; the export is expected to add ".xls".
    const QString xls = home + QStringLiteral("/sales");
    ScopedSaveFileDialog save([&](QWidget *, const QString &, const QString &) { return xls; });
    openWith(Qt::Key_F9, Qt::NoModifier, [&](TfrmQryBase *base) {
        auto *q = static_cast<TfrmQrySaleDetail *>(base);
        EXPECT_EQ(q->lblMode->text(), QStringLiteral("当前模式：连网查看后台"));
        ASSERT_EQ(q->dtsMain.rowCount(), 2);
        // The footer adds up both sales: 2 + 3 = 5.
        EXPECT_DOUBLE_EQ(q->dbgMain->footerValue(QStringLiteral("Qty")).toDouble(), 5);
        // Row 1 is picked first so that going to row 0 is a real change. Setting the row that is
        // already current sends no signal, and the lines would not be loaded again.
        q->dbgMain->view()->setCurrentIndex(q->dbgMain->view()->model()->index(1, 0));
        q->dbgMain->view()->setCurrentIndex(q->dbgMain->view()->model()->index(0, 0));
        ASSERT_EQ(q->dtsDetail.rowCount(), 1);
        EXPECT_EQ(q->dtsDetail.text(QStringLiteral("OrderNo")), first);
        // The last five characters of the number are enough to find the sale, so the filter
        // matches part of a number.
        q->edtOrderNo->setText(first.right(5));
        q->btnQuery->click();
        EXPECT_EQ(q->dtsMain.rowCount(), 1);
        // The quotes must be searched as plain characters. Taken as part of the SQL the condition
        // would hold for both sales; as text it matches none.
        q->edtOrderNo->setText(QStringLiteral("' OR '1'='1"));
        q->btnQuery->click();
        EXPECT_EQ(q->dtsMain.rowCount(), 0);
        q->btnExport->click();   // nothing to export
        // value(0) gives an empty string when no box was shown, so a missing message fails the
        // comparison and does not crash the test.
        EXPECT_EQ(boxes.texts().value(0), QStringLiteral("没有可导出的数据"));
        // The list is filled again and a row picked, because export and reprint need a sale to
        // work on.
        q->edtOrderNo->clear();
        q->btnQuery->click();
        q->dbgMain->view()->setCurrentIndex(q->dbgMain->view()->model()->index(0, 0));
        q->btnExport->click();
        q->btnPrint->click();
        // 明天 is not a date, so the query must ask for the dates and not search with half a period.
        q->dtEndDate->setText(QStringLiteral("明天"));
        q->btnQuery->click();
        EXPECT_EQ(boxes.texts().constLast(), QStringLiteral("请选择开始日期和结束日期"));
    });
    // Reached even if an assertion in the check failed, since that leaves only the lambda.
    setTillPrinter(before);
    EXPECT_TRUE(QFileInfo::exists(xls + QStringLiteral(".xls")));
    // The PDF is read back as text and must hold the number of the picked sale and the name of its
    // goods.
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.contains(first)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("货A"))) << printed.toStdString();
}

// A till whose receipt printer is a port reprints there, as its checkout prints: the text receipt
// of the sale picked, with the sale's own cashier, to a COM port or to a printer's device
// ("USB|" name); no system printer is asked for.
TEST_P(TillQueryTest, AReprintGoesToTheReceiptPortTheCheckoutPrintsOn)
{
    // Amounts of 20 and 30 tell the two receipts apart: the second sale is reprinted, so 30 must
    // appear and 20 must not.
    sell(QStringLiteral("A"), 2);
    sell(QStringLiteral("A"), 3);
    const QString device = home + QStringLiteral("/receipt-device");
    // Turned on if the system printer is called at all; it must still be false after both ports.
    bool systemPrinter = false;
    const TillPrinter before = setTillPrinter([&](const report::RenderedReport &) { systemPrinter = true; });
    for (const char *port : {"Com3", "USB|POS58"}) {
        // Each round starts with an empty file, so the receipt from the first port cannot pass for
        // that of the second.
        QFile::remove(device);
        {
            // The inner braces close the file before the till opens it for writing.
            QFile existing(device);   // a printer's device is there before it is written to
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        }
        // The Ports entries lead both port names to the same file in the test's folder. The
        // printer's entry is named POS58, without the "USB|" in front.
        writeHardware(iniFile, {{"HavePrinter", "Y"}, {"PrintModel", "0"}, {"PaperType", "0"}, {"PrintPort", QString::fromLatin1(port)},
                                {"Ports/Com3", device}, {"Ports/POS58", device}});
        TfrmMain main;
        KeyCashier k;
        k.on(QStringLiteral("frmQrySaleDetail"), [&](QWidget *w) {
            auto *q = static_cast<TfrmQrySaleDetail *>(w);
            const auto key = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
            for (int i = 0; i < 30 && QApplication::focusWidget() != q->dbgMain->view(); ++i)
                key(Qt::Key_Tab);
            key(Qt::Key_Down);   // the second sale
            for (int i = 0; i < 30 && QApplication::focusWidget() != q->btnPrint; ++i)
                key(Qt::Key_Tab);
            key(Qt::Key_Space);
            // Closes the list, which ends the modal window and lets the F9 key press below return.
            QTest::keyClick(q, Qt::Key_Escape);
        });
        QTest::keyClick(&main, Qt::Key_F9);
        EXPECT_FALSE(k.pendingSteps()) << port;
        // The sales list is the only window shown, so the reprint brought up neither a message nor
        // a print dialog.
        EXPECT_EQ(k.shown, QStringList{QStringLiteral("frmQrySaleDetail")}) << port << k.shown.join(u'|').toStdString();
        QFile f(device);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << port;
        // The device gets the receipt as GB18030 bytes, so they are decoded before the Chinese
        // labels are looked for.
        const QString text = QStringDecoder("GB18030").decode(f.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("收银员:") + Till().strCashierName)) << port << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("应收额：30"))) << port << text.toStdString();
        // The amount of the first sale must be missing, or the receipt would not be that of the
        // row the cashier moved to.
        EXPECT_FALSE(text.contains(QStringLiteral("应收额：20"))) << port;
    }
    setTillPrinter(before);
    EXPECT_FALSE(systemPrinter);
}

// The list opens on its first sale: the row marked, its lines shown, its number whole. The
// number filter searches what was typed (% and _ too) and refuses an over-long text, keeping the
// list.
TEST_P(TillQueryTest, TheSalesListOpensOnItsFirstSaleAndSearchesAsTyped)
{
    const QString first = sell(QStringLiteral("A"), 2);
    sell(QStringLiteral("A"), 3);
    TfrmMain main;
    KeyCashier k;
    k.on(QStringLiteral("frmQrySaleDetail"), [&](QWidget *w) {
        auto *q = static_cast<TfrmQrySaleDetail *>(w);
        QTableView *list = static_cast<QTableView *>(q->dbgMain->view());
        ASSERT_EQ(q->dtsMain.rowCount(), 2);
        // No row has been picked yet: the lines are there because the list opened on its first
        // sale.
        ASSERT_EQ(q->dtsDetail.rowCount(), 1);
        EXPECT_EQ(q->dtsDetail.text(QStringLiteral("OrderNo")), first);
        EXPECT_EQ(list->currentIndex().row(), 0);
        EXPECT_TRUE(list->selectionModel()->isRowSelected(0, QModelIndex()));
        // The selection is also checked as drawn. The same spot near the left edge is compared in
        // rows 0 and 1, and the colours must differ; 2 pixels in keeps clear of the cell's border.
        const QImage shot = list->viewport()->grab().toImage();
        const int x = list->columnViewportPosition(0) + 2;
        EXPECT_NE(shot.pixelColor(x, list->rowViewportPosition(0) + 2), shot.pixelColor(x, list->rowViewportPosition(1) + 2));
        // The number fits its column: the delegate's text margins on both sides.
        const int column = q->dbgMain->columnIndex(QStringLiteral("OrderNo"));
        // One pixel more than the style's focus margin on each side: a style margin of 2 gives 2 *
        // (2 + 1) = 6 pixels beside the text.
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        EXPECT_GE(list->columnWidth(column), list->fontMetrics().horizontalAdvance(first) + margins) << first.toStdString();

        const auto key = [](Qt::Key key) { QTest::keyClick(KeyCashier::focus(), key); };
        const auto search = [&](const QString &number) {
            // A message box that closed hands the focus back to the list window (its window
            // manager does; the offscreen platform needs the window activated again).
            if (!QApplication::focusWidget()) {
                q->activateWindow();
                tavro::test::waitForActive(q);
            }
            for (int i = 0; i < 30 && QApplication::focusWidget() != q->edtOrderNo; ++i)
                key(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), q->edtOrderNo);
            // Selects the old text so that typing replaces it; otherwise each search would add to
            // the one before.
            QTest::keyClick(q->edtOrderNo, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(q->edtOrderNo, number);
            for (int i = 0; i < 30 && QApplication::focusWidget() != q->btnQuery; ++i)
                key(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), q->btnQuery);
            key(Qt::Key_Space);
        };
        // Registered before the search, because the box opens while Space is still being handled
        // and Return has to close it from there.
        k.on(QStringLiteral("查询内容不能超过1000个字符！"), KeyCashier::press(Qt::Key_Return));
        // One character over the limit of 1000. The query is refused and both rows stay, whereas a
        // search that ran would have found nothing.
        search(QString(1001, QLatin1Char('1')));
        EXPECT_EQ(q->dtsMain.rowCount(), 2);
        // As a wildcard % would match both sales; as a typed character it matches none, and the
        // lines are emptied along with the list.
        search(QStringLiteral("%"));
        EXPECT_EQ(q->dtsMain.rowCount(), 0);
        EXPECT_TRUE(q->dtsDetail.isEmpty());
        // The last of the six digits is replaced by "_". An ending of 000001 becomes 00000_, which
        // would find the first sale if "_" stood for any character.
        search(first.right(6).left(5) + QStringLiteral("_"));
        EXPECT_EQ(q->dtsMain.rowCount(), 0);
        // The same six characters untouched find the sale, so the empty result above came from the
        // "_" and not from the length.
        search(first.right(6));
        EXPECT_EQ(q->dtsMain.rowCount(), 1);
        // The step closes the window itself; the F9 key press below does not return before that.
        q->close();
    });
    QTest::keyClick(&main, Qt::Key_F9);
    EXPECT_FALSE(k.pendingSteps());
    EXPECT_TRUE(k.shown.contains(QStringLiteral("查询内容不能超过1000个字符！")));
}

// Qt's own words on the till's questions are Chinese: the real box of the leave question.
TEST_P(TillQueryTest, TheTillsQuestionsSpeakChinese)
{
    if (!QFileInfo::exists(QtTranslationsFolder() + QStringLiteral("/qtbase_zh_CN.qm")))
        GTEST_SKIP() << "Qt's Chinese translation is not installed in " << QtTranslationsFolder().toStdString();
    TfrmMain main;
    // Replaced by an empty function so that a yes to the question could not end the test program.
    main.terminate = [] {};
    main.show();
    QStringList buttons;
    KeyCashier k;
    // The step is tied to the full text of the question, so a changed wording leaves it pending
    // and fails the test.
    k.on(QStringLiteral("您还没有【交班】，退出系统可能给您的财务结算带来问题 \r\n你真的要退出系统吗？"), [&](QWidget *w) {
        // The captions are copied while the box is open, since its buttons are not there to be
        // read afterwards.
        for (QAbstractButton *b : static_cast<QMessageBox *>(w)->buttons())
            buttons << b->text();
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Escape);
    });
    QTest::keyClick(&main, Qt::Key_Escape);
    EXPECT_FALSE(k.pendingSteps());
    // Esc at the question counts as staying: the main window is still shown.
    EXPECT_TRUE(main.isVisible());
    // Without the two captions the loop below would check nothing and pass.
    ASSERT_EQ(buttons.size(), 2);
    // Only the beginning is compared, because a shortcut letter may follow the word, as in 是(&Y).
    for (const QString &b : buttons)
        EXPECT_TRUE(b.startsWith(QStringLiteral("是")) || b.startsWith(QStringLiteral("否"))) << b.toStdString();
}

// "新增会员" of the card browser: the new-card window's checks in their order, the type's
// discount and the fields each kind shows, and the card written to the account set.
TEST_P(TillQueryTest, ANewCardIsIssuedFromTheCardBrowser)
{
    // Beside the account set's own "普通会员卡" and "储值卡".
    server().exec(QStringLiteral("INSERT INTO JBCardType (CardTypeID, CardTypeCode, CardTypeName, Discount) VALUES ('9', '09', '普通卡', 90)"));
    server().exec(QStringLiteral("UPDATE JBCardType SET Discount=95 WHERE CardTypeName='储值卡'"));
    // This one card serves twice: its code OLD is the one already taken, and its CardNo 0007 is
    // the number the next card counts on from.
    server().exec(QStringLiteral("INSERT INTO QTCards (CardNo, CardsCode, CardType) VALUES ('0007', 'OLD', '普通卡')"));
    const QDate today = QDate::currentDate();
    using Fill = std::function<void(TfrmQTAddCards *)>;
    QList<Fill> steps;
    bool stayedOpen = false;
    // Runs one attempt at a new card: F11 opens the browser, the runner clicks btnAddCard, and
    // that click opens the new-card window, for which the same runner is called again inside the
    // first call. There fill is run and both windows are closed on the way out.
    const auto issue = [&](const Fill &fill) {
        steps = {fill};
        TfrmMain main;
        ScopedModalRunner runner([&](QDialog *d) {
            d->show();
            QApplication::processEvents();
            if (auto *cards = qobject_cast<TfrmQryCards *>(d))
                cards->btnAddCard->click();
            else if (auto *form = qobject_cast<TfrmQTAddCards *>(d); form && !steps.isEmpty()) {
                // Taking the step off the list makes it run once, even if the window were opened a
                // second time.
                steps.takeFirst()(form);
                // Read before the runner closes the window, so it tells whether the form itself
                // closed on saving.
                stayedOpen = form->isVisible();
            }
            d->close();
            return 0;
        });
        QTest::keyClick(&main, Qt::Key_F11);
    };
    // Types as a cashier would, through key events; an empty text only clears the box.
    const auto type = [](QLineEdit *box, const QString &text) {
        box->clear();
        QTest::keyClicks(box, text);
    };
    RecordingScope boxes;

    // The rows go through the checks in their order. Each fills in what the earlier ones asked
    // for, so the next check is the one that answers: number, type, kind, then dates and figures.
    // Some save with F5 and some with the button, and both must meet the same checks.
    const struct {
        const char *what;
        Fill fill;
        QString told;
    } refusals[] = {
        {"nothing typed", [](TfrmQTAddCards *f) { QTest::keyClick(f, Qt::Key_F5); }, QStringLiteral("卡编号不能为空")},
        {"no type", [&](TfrmQTAddCards *f) { type(f->suidbCardNo, QStringLiteral("N1")); f->suibtSave->click(); }, QStringLiteral("卡类型不能为空")},
        {"no kind",
         [&](TfrmQTAddCards *f) {
             type(f->suidbCardNo, QStringLiteral("N1"));
             f->suidbCardType->setCurrentText(QStringLiteral("普通卡"));
             // Choosing the type already brings its discount of 90 from JBCardType into the
             // record, before a kind is chosen.
             EXPECT_DOUBLE_EQ(f->dtsBaseInfo.toDouble(QStringLiteral("Discount")), 90);
             f->suibtSave->click();
         },
         QStringLiteral("优惠方式不能为空")},
        {"validity on the issue day",
         [&](TfrmQTAddCards *f) {
             type(f->suidbCardNo, QStringLiteral("N1"));
             f->suidbCardType->setCurrentText(QStringLiteral("普通卡"));
             f->suidbtDiscountType->setCurrentText(QStringLiteral("会员价消费"));
             EXPECT_EQ(f->siudbSendDate->date(), today);
             // The issue day itself is refused although the message speaks of an earlier date; the
             // card issued further down uses the following day and is accepted.
             f->suidbBeginDate->setDate(today);
             f->suibtSave->click();
         },
         QStringLiteral("有效日期不能小于发卡日期！")},
        {"fixed discount left empty",
         [&](TfrmQTAddCards *f) {
             type(f->suidbCardNo, QStringLiteral("N1"));
             f->suidbCardType->setCurrentText(QStringLiteral("普通卡"));
             f->suidbtDiscountType->setCurrentText(QStringLiteral("固定折扣"));
             EXPECT_TRUE(f->suidbDiscount->isVisible());
             EXPECT_EQ(f->suidbDiscount->text(), QStringLiteral("90"));
             // The box came filled with 90, so it has to be emptied to reach this check.
             type(f->suidbDiscount, QString());
             f->suibtSave->click();
         },
         QStringLiteral("折扣率不能为空！")},
        {"fixed discount 0",
         [&](TfrmQTAddCards *f) {
             type(f->suidbCardNo, QStringLiteral("N1"));
             f->suidbCardType->setCurrentText(QStringLiteral("普通卡"));
             f->suidbtDiscountType->setCurrentText(QStringLiteral("固定折扣"));
             type(f->suidbDiscount, QStringLiteral("0"));
             f->suibtSave->click();
         },
         QStringLiteral("折扣率必须大于0！")},
        {"fixed discount no number as typed",
         [&](TfrmQTAddCards *f) {
             type(f->suidbCardNo, QStringLiteral("N1"));
             f->suidbCardType->setCurrentText(QStringLiteral("普通卡"));
             f->suidbtDiscountType->setCurrentText(QStringLiteral("固定折扣"));
             type(f->suidbDiscount, QStringLiteral("1e20"));
             QTest::keyClick(f, Qt::Key_F5);
         },
         QStringLiteral("“折扣率”的值“1e20”不是有效的数字！")},
        {"fixed discount above 100",
         [&](TfrmQTAddCards *f) {
             type(f->suidbCardNo, QStringLiteral("N1"));
             f->suidbCardType->setCurrentText(QStringLiteral("普通卡"));
             f->suidbtDiscountType->setCurrentText(QStringLiteral("固定折扣"));
             // Together with the refusal of 0 this bounds the fixed discount: above 0 and not
             // above 100.
             type(f->suidbDiscount, QStringLiteral("150"));
             QTest::keyClick(f, Qt::Key_F5);
         },
         QStringLiteral("“折扣率”的值“150”不能大于100！")},
        {"stored value below 0",
         [&](TfrmQTAddCards *f) {
             type(f->suidbCardNo, QStringLiteral("N1"));
             f->suidbCardType->setCurrentText(QStringLiteral("储值卡"));
             f->suidbtDiscountType->setCurrentText(QStringLiteral("会员价消费"));
             type(f->suidbAmount, QStringLiteral("-5"));
             QTest::keyClick(f, Qt::Key_F5);
         },
         QStringLiteral("“卡内金额”的值“-5”不能小于0！")},
        {"stored value beyond any figure",
         [&](TfrmQTAddCards *f) {
             type(f->suidbCardNo, QStringLiteral("N1"));
             f->suidbCardType->setCurrentText(QStringLiteral("储值卡"));
             f->suidbtDiscountType->setCurrentText(QStringLiteral("会员价消费"));
             // Eleven nines against a limit of eight nines, 99999999.
             type(f->suidbAmount, QStringLiteral("99999999999"));
             QTest::keyClick(f, Qt::Key_F5);
         },
         QStringLiteral("“卡内金额”的值“99999999999”超出了范围，不能超过99999999！")},
        {"card number taken",
         [&](TfrmQTAddCards *f) {
             // Everything else is in order here, so the refusal can come only from the code
             // already being in the table.
             type(f->suidbCardNo, QStringLiteral("OLD"));
             f->suidbCardType->setCurrentText(QStringLiteral("普通卡"));
             f->suidbtDiscountType->setCurrentText(QStringLiteral("会员价消费"));
             f->suibtSave->click();
         },
         QStringLiteral("保存失败，已存在相同编号")},
    };
    for (const auto &r : refusals) {
        boxes.clear();
        // Reset for each row, so a form that never opened counts as a failure and does not keep
        // the true of the row before.
        stayedOpen = false;
        issue(r.fill);
        // The whole list is compared: one message and no second one after it.
        EXPECT_EQ(boxes.texts(), QStringList{r.told}) << r.what;
        EXPECT_TRUE(stayedOpen) << r.what;
        // The count stays at 1, the card OLD, so a refused form has written nothing.
        EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTCards")).toInt(), 1) << r.what;
    }

    // A member card: choosing a kind other than the fixed discount hides the box and empties the
    // discount; the validity date one day after the issue is accepted.
    boxes.clear();
    issue([&](TfrmQTAddCards *f) {
        type(f->suidbCardNo, QStringLiteral("N1"));
        type(f->suidbHoldName, QStringLiteral("Wang Wu"));
        f->suidbCardType->setCurrentText(QStringLiteral("普通卡"));
        // The fixed discount is chosen first so that there is a shown box and a 90 to be cleared
        // by the second choice.
        f->suidbtDiscountType->setCurrentText(QStringLiteral("固定折扣"));
        f->suidbtDiscountType->setCurrentText(QStringLiteral("累计积分折扣"));
        EXPECT_FALSE(f->suidbDiscount->isVisible());
        EXPECT_FALSE(f->suidbAmount->isVisible());
        EXPECT_TRUE(f->dtsBaseInfo.isNull(QStringLiteral("Discount")));
        EXPECT_EQ(f->suidbSendOperator->text(), Till().strCashierName);
        f->suidbBeginDate->setDate(today.addDays(1));
        QTest::keyClick(f, Qt::Key_F5);
    });
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("保存成功")});
    const Dataset n1 = server().query(QStringLiteral("SELECT * FROM QTCards WHERE CardsCode='N1'"));
    ASSERT_EQ(n1.rowCount(), 1);
    // The internal number goes on from 0007 as a number: 7 + 1 = 8, without the leading zeros.
    EXPECT_EQ(n1.text(QStringLiteral("CardNo")), QStringLiteral("8"));
    EXPECT_EQ(n1.text(QStringLiteral("HolderNAme")), QStringLiteral("Wang Wu"));
    EXPECT_EQ(n1.text(QStringLiteral("SalesType")), QStringLiteral("累计积分折扣"));
    EXPECT_EQ(n1.text(QStringLiteral("SendOperator")), Till().strCashierName);
    EXPECT_EQ(n1.toDateTime(QStringLiteral("SendDate")).date(), today);
    EXPECT_EQ(n1.toDateTime(QStringLiteral("BeginDate")).date(), today.addDays(1));
    // The type's 90 must not be stored for a kind that does not use a fixed discount.
    EXPECT_TRUE(n1.isNull(QStringLiteral("Discount")));
    EXPECT_EQ(n1.toInt(QStringLiteral("StopFlag")), 0);
    EXPECT_GT(n1.toInt(QStringLiteral("DownLogNo")), 0);

    // A stored-value card starts with the amount typed, which it keeps as the value it was issued
    // with; no top-up is recorded.
    boxes.clear();
    issue([&](TfrmQTAddCards *f) {
        type(f->suidbCardNo, QStringLiteral("S9"));
        f->suidbCardType->setCurrentText(QStringLiteral("储值卡"));
        EXPECT_TRUE(f->suidbAmount->isVisible());
        f->suidbtDiscountType->setCurrentText(QStringLiteral("固定折扣"));
        // 95 is the value set on the type 储值卡 at the start of the test.
        EXPECT_EQ(f->suidbDiscount->text(), QStringLiteral("95"));
        type(f->suidbAmount, QStringLiteral("50"));
        f->suibtSave->click();
    });
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='S9'")).toDouble(), 50);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT SendAmount FROM QTCards WHERE CardsCode='S9'")).toDouble(), 50);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Discount FROM QTCards WHERE CardsCode='S9'")).toDouble(), 95);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount")).toInt(), 0);

    // Offline the browser (with its right in the till's copy) refuses before the window opens.
    local().exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C01', ?)"), Params{RightBrowseCards});
    boxes.clear();
    Till().blnNetMode = false;
    // The step runs only if the new-card window opens, so being called at all is the failure.
    issue([](TfrmQTAddCards *) { ADD_FAILURE() << "the window opened offline"; });
    // Put back before the checks, so that a failure there does not leave the till offline.
    Till().blnNetMode = true;
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("新增会员必须在连网下进行！")});
}

TEST_P(TillQueryTest, GoodsCardsPromotionsAndStock)
{
    // The points lie a hair below 72519, as sums of divided amounts do, to test how the list shows
    // them.
    addCard(QStringLiteral("M1"), QStringLiteral("固定折扣"), 90, 72518.9999999998);
    addCard(QStringLiteral("S1"), QStringLiteral("固定折扣"), 90);
    server().exec(QStringLiteral("UPDATE QTCards SET CardType='储值卡' WHERE CardsCode='S1'"));
    openingStock(QStringLiteral("A"), 7);
    sell(QStringLiteral("A"), 2);
    RecordingScope boxes;
    // Both goods are listed on opening, and the name 货P narrows them to one.
    openWith(Qt::Key_F10, Qt::NoModifier, [](TfrmQryBase *base) {
        auto *q = static_cast<TfrmQryGoods *>(base);
        EXPECT_EQ(q->dtsMain.rowCount(), 2);
        q->edtName->setText(QStringLiteral("货P"));
        q->btnQuery->click();
        EXPECT_EQ(q->dtsMain.rowCount(), 1);
    });
    openWith(Qt::Key_F11, Qt::NoModifier, [](TfrmQryBase *base) {
        auto *q = static_cast<TfrmQryCards *>(base);
        ASSERT_EQ(q->dtsMain.rowCount(), 1);   // member cards first
        EXPECT_EQ(q->dtsMain.text(QStringLiteral("CardsCode")), QStringLiteral("M1"));
        // Points read at two places, the hair of the divisions left unseen.
        const QAbstractItemModel *shown = q->dbgMain->model();
        // Read through the display role, which gives the text the cashier sees: 72518.9999999998
        // rounds to 72519.00 and is shown without the zeros.
        EXPECT_EQ(shown->data(shown->index(0, q->dbgMain->columnIndex(QStringLiteral("PointTotal"))), Qt::DisplayRole).toString(),
                  QStringLiteral("72519"));
        // The list opened with M1 alone; the query pressed by hand brings the stored-value card S1
        // as well.
        q->btnQuery->click();
        EXPECT_EQ(q->dtsMain.rowCount(), 2);
    });
    openWith(Qt::Key_F12, Qt::NoModifier, [](TfrmQryBase *base) {
        auto *q = static_cast<TfrmQrySPGoods *>(base);
        q->btnQuery->click();
        ASSERT_EQ(q->dtsMain.rowCount(), 1);   // an expired promotion is still listed
        EXPECT_EQ(q->dtsMain.text(QStringLiteral("GoodsCode")), QStringLiteral("P"));
        // The second choice hides the column with the start date. P does not belong to it, so the
        // new query comes back empty.
        q->suiCmbSaleType->setCurrentIndex(1);
        EXPECT_FALSE(q->dbgMain->isColumnVisible(q->dbgMain->columnIndex(QStringLiteral("SBeginDate"))));
        q->btnQuery->click();
        EXPECT_EQ(q->dtsMain.rowCount(), 0);
    });
    openWith(Qt::Key_K, Qt::ControlModifier, [](TfrmQryBase *base) {
        ASSERT_EQ(base->dtsMain.rowCount(), 1);
        // The opening stock of 7 is not lowered by the till's sale; the 2 sold stand beside it in
        // PosQty.
        EXPECT_DOUBLE_EQ(base->dtsMain.toDouble(QStringLiteral("Quantity")), 7);
        EXPECT_DOUBLE_EQ(base->dtsMain.toDouble(QStringLiteral("PosQty")), 2);
    });
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

TEST_P(TillQueryTest, EachQueryNeedsItsRight)
{
    // Takes away the rights given in SetUp, so every key below meets a cashier without any.
    server().exec(QStringLiteral("DELETE FROM QTCashierRight WHERE CashierNo='C01'"));
    const QString general = QStringLiteral("对不起，您没有权限使用该功能, 请与后台管理员联系！");
    const QList<std::tuple<int, Qt::KeyboardModifiers, QString>> cases{
        {Qt::Key_F9, Qt::NoModifier, general},
        {Qt::Key_F10, Qt::NoModifier, general},
        {Qt::Key_F11, Qt::NoModifier, general},
        {Qt::Key_F12, Qt::NoModifier, QStringLiteral("对不起，您没有浏览商品的权限, 请与后台管理员联系！")},
        {Qt::Key_K, Qt::ControlModifier, QStringLiteral("对不起，您没有权限查看零售数据, 请与后台管理员联系！")},
    };
    for (const auto &[key, mods, text] : cases) {
        RecordingScope boxes;
        // The window object still reaches the runner, but after its show step it must be hidden
        // and hold no data: the right is checked before anything is read.
        openWith(key, mods, [](TfrmQryBase *q) {
            QApplication::processEvents();
            EXPECT_FALSE(q->isVisible());
            EXPECT_TRUE(q->dtsMain.isEmpty());
        });
        EXPECT_EQ(boxes.texts(), QStringList{text});
    }
    // The stock is the server's: offline it is not offered.
    Till().blnNetMode = false;
    RecordingScope boxes;
    // C01 still has no rights here, yet the message is about the mode, so the mode is checked
    // before the right and no window is made.
    openWith(Qt::Key_K, Qt::ControlModifier, [](TfrmQryBase *) { ADD_FAILURE() << "opened offline"; });
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("该功能只在连网模式下有效！")});
    Till().blnNetMode = true;
}

TEST_P(TillQueryTest, OfflineTheSalesListReadsTheTillsOwnFile)
{
    // This sale must not appear below: the single row expected offline is the one of 4 sold into
    // the till's own file.
    sell(QStringLiteral("A"), 1);   // on the server
    // Offline the goods are looked up in the till's own copy, so A has to be there before it can
    // be sold.
    addGoods(QStringLiteral("A"), 10, {}, &local());
    local().exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C01', ?)"), Params{RightSaleQuery});
    Till().blnNetMode = false;
    // Sold after the mode is switched off; the order decides which of the two places the sale is
    // saved in.
    const QString kept = sell(QStringLiteral("A"), 4);
    RecordingScope boxes;
    openWith(Qt::Key_F9, Qt::NoModifier, [&](TfrmQryBase *q) {
        EXPECT_EQ(q->lblMode->text(), QStringLiteral("当前模式：断网查看前台"));
        ASSERT_EQ(q->dtsMain.rowCount(), 1);
        EXPECT_EQ(q->dtsMain.text(QStringLiteral("OrderNo")), kept);
        EXPECT_DOUBLE_EQ(q->dtsMain.toDouble(QStringLiteral("Qty")), 4);
    });
    Till().blnNetMode = true;
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// The server lost under the connected till's main window: each query window (F5, then its key)
// meets it as the rest of the till does, with the one message and the offline mode, and opens on
// the till's own file with the right read there; a lost server is never "no right". The title
// reads the offline mode at once, after a query window as after F3.
TEST_P(TillQueryTest, ALostServerSendsTheQueriesOfflineAndTheTitleSaysSo)
{
    // With the server gone the rights are read from the till's copy. Without these rows the
    // windows would be refused for lack of a right and not open offline.
    for (int r : {RightSaleQuery, RightBrowseGoods, RightBrowseCards, RightCloseShift})
        local().exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C01', ?)"), Params{r});
    const QString lost = QStringLiteral("网络故障！系统自动切换到『断网销售』模式。");
    const QString offlineTitle = QStringLiteral("Tavro服装鞋业POS收银【断网销售】");
    const struct Case {
        const char *name;
        Qt::Key key;
    } cases[] = {{"销售明细", Qt::Key_F9}, {"商品资料", Qt::Key_F10}, {"会员资料", Qt::Key_F11}, {"促销商品", Qt::Key_F12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new main window for each key, so each case begins with the connected title and has to
        // change it itself.
        TfrmMain main;
        main.show();
        ASSERT_EQ(main.windowTitle(), QStringLiteral("Tavro服装鞋业POS收银【连网销售】"));
        // The server is lost only after the window is up and its title read, so the query is the
        // first to notice.
        loseServer();
        RecordingScope boxes;
        QString mode;
        ScopedModalRunner runner([&](QDialog *d) {
            d->show();
            QApplication::processEvents();
            if (auto *q = qobject_cast<TfrmQryBase *>(d))
                mode = q->lblMode->text();
            d->close();
            return 0;
        });
        QTest::keyClick(&main, Qt::Key_F5);
        QTest::keyClick(&main, c.key);
        // One message for both F5 and the query key: once the till is offline, nothing reports the
        // loss again.
        EXPECT_EQ(boxes.texts(), QStringList{lost});
        EXPECT_EQ(mode, QStringLiteral("当前模式：断网查看前台"));
        EXPECT_FALSE(Till().blnNetMode);
        EXPECT_EQ(main.windowTitle(), offlineTitle);
        // Brings the till back online for the next case. The assertion stops the test if that
        // fails, as the later cases would start from the wrong mode.
        serverBack();
        ASSERT_TRUE(connectTill());
    }

    // F3: the handover's right meets the lost server; the cashier declines the handover, and the
    // title has followed the mode all the same.
    TfrmMain main;
    main.show();
    loseServer();
    RecordingScope boxes;
    // Every question is answered with no, so the handover is declined and the shift stays open.
    boxes.fallback = QMessageBox::No;
    QTest::keyClick(&main, Qt::Key_F3);
    // The order matters: the loss is reported while the right is read, and only then is the
    // handover asked about.
    EXPECT_EQ(boxes.texts(), (QStringList{lost, QStringLiteral("是否要进行交班操作?")}));
    EXPECT_FALSE(Till().blnNetMode);
    EXPECT_EQ(main.windowTitle(), offlineTitle);
    serverBack();
    ASSERT_TRUE(connectTill());
}

TAVRO_INSTANTIATE_ENGINES(TillQueryTest);

} // namespace
} // namespace tavro::test
