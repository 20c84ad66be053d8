// Every till window on a till's screen, 800 x 600 and 1024 x 768: the window lies within the
// screen, and every button, caption, figure and entry box shown lies within it, cut by nothing,
// at least as large as its text needs, a box as wide as its text, a list's key columns shown
// without a scroll. The screens are real ones (a private Xvfb server each).
#include "saletest.h"
#include "tavro/test/waits.h"
#include "tavro/test/xvfbchild.h"

#include "tavro/pos/checkoutforms.h"
#include "tavro/pos/doublescreen.h"
#include "tavro/pos/mainwindow.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/queryforms.h"
#include "tavro/pos/saleforms.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/settingsforms.h"
#include "tavro/pos/shiftforms.h"
#include "tavro/pos/startforms.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"

#include <iostream>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString nameOf(const QWidget *w)
{
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    return w->metaObject()->className() + QStringLiteral(" ") + w->objectName() + (text.isEmpty() ? QString() : QStringLiteral(" \"") + text + u'"');
}

// What the cashier could not see of window w on the screen: the window off the screen, a control
// cut by the window or by a panel it sits in, a control smaller than its text needs. Controls in
// scrolling lists are left out: they scroll into view.
QStringList geometryFaults(QWidget *w, const QRect &screen)
{
    QStringList faults;
    const QString window = w->objectName();
    if (!screen.contains(w->frameGeometry()))
        faults << window + QStringLiteral(": window ") + rectText(w->frameGeometry()) + QStringLiteral(" beyond the screen ") + rectText(screen);
    for (QWidget *c : w->findChildren<QWidget *>()) {
        if (!c->isVisible() || c->window() != w)
            continue;
        auto *label = qobject_cast<QLabel *>(c);
        if (!(qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c) || qobject_cast<QComboBox *>(c) || label))
            continue;
        if (label && label->text().isEmpty())
            continue;
        // Parts of another control (a combo box's or a spin box's edit) are that control's to size.
        if (qobject_cast<QComboBox *>(c->parentWidget()) || qobject_cast<QAbstractSpinBox *>(c->parentWidget()))
            continue;
        bool scrolls = false;
        for (QWidget *p = c->parentWidget(); p && p != w && !scrolls; p = p->parentWidget())
            scrolls = qobject_cast<QAbstractScrollArea *>(p) != nullptr;
        if (scrolls)
            continue;
        const QRect at(c->mapTo(w, QPoint(0, 0)), c->size());
        QRect seen = at & w->rect();
        for (QWidget *p = c->parentWidget(); p && p != w; p = p->parentWidget())
            seen &= QRect(p->mapTo(w, QPoint(0, 0)), p->size());
        if (seen != at)
            faults << window + QStringLiteral(": ") + nameOf(c) + QStringLiteral(" at ") + rectText(at) + QStringLiteral(" shows only ") + rectText(seen);
        const QSize needs = c->minimumSizeHint();
        if (!label && needs.isValid() && (c->width() < needs.width() || c->height() < needs.height()))
            faults << window + QStringLiteral(": ") + nameOf(c) + QStringLiteral(" is ") + QString::number(c->width()) + u'x'
                          + QString::number(c->height()) + QStringLiteral(", its text needs ") + QString::number(needs.width()) + u'x'
                          + QString::number(needs.height());
        // A box's text shows whole (a date "2026-12-14", not "026-12-14").
        if (auto *edit = qobject_cast<QLineEdit *>(c); edit && !edit->text().isEmpty() && edit->echoMode() == QLineEdit::Normal) {
            const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
            const QMargins m = edit->textMargins();
            constexpr int kTextMargin = 2;   // the line edit's own margin each side of its text
            const int room = edit->contentsRect().width() - m.left() - m.right() - 2 * frame - 2 * kTextMargin;
            const int needs = edit->fontMetrics().horizontalAdvance(edit->text());
            if (needs > room)
                faults << window + QStringLiteral(": ") + nameOf(c) + QStringLiteral(" shows ") + QString::number(room) + QStringLiteral(" of the ")
                              + QString::number(needs) + QStringLiteral(" its text \"") + edit->text() + QStringLiteral("\" needs");
        }
        if (label && !label->wordWrap() && label->pixmap().isNull() && c->width() < label->sizeHint().width())
            faults << window + QStringLiteral(": ") + nameOf(c) + QStringLiteral(" is ") + QString::number(c->width())
                          + QStringLiteral(" wide, its text needs ") + QString::number(label->sizeHint().width());
    }
    return faults;
}

// The columns of a till's list the cashier works by: they show without a scroll, each as wide
// as its title at least.
struct KeyColumns {
    const char *window, *grid;
    QStringList fields;
    // Of those, the ones whose every text shows whole, on a list that has rows: a sale's number
    // and date tell lines of one goods from different sales apart.
    QStringList whole = {};
};
const KeyColumns kKeyColumns[] = {
    {"frmQTSale", "dbgDetail", {"GoodsNAme", "ColorName", "SizeName", "Price", "Quantity", "Discount", "Amount"}},
    {"frmQTback", "dbgrid", {"OrderNo", "OrderDate", "GoodsName", "ColorName", "SizeName", "Price", "Discount", "Quantity", "Amount"}, {"OrderNo", "OrderDate"}},
};

QStringList gridFaults(QWidget *w)
{
    QStringList faults;
    for (const KeyColumns &k : kKeyColumns) {
        if (w->objectName() != QLatin1String(k.window))
            continue;
        auto *grid = w->findChild<DataGrid *>(QLatin1String(k.grid));
        if (!grid || !grid->isVisible()) {
            faults << w->objectName() + QStringLiteral(": no list ") + QLatin1String(k.grid);
            continue;
        }
        QTableView *view = grid->view();
        const int room = view->viewport()->width();
        for (const QString &field : k.fields) {
            const int c = grid->columnIndex(field);
            const int at = view->columnViewportPosition(c);
            const int width = view->columnWidth(c);
            const QString title = grid->columns().value(c).title;
            if (c < 0 || view->isColumnHidden(c) || at < 0 || at + width > room)
                faults << w->objectName() + QStringLiteral(": column ") + title + QStringLiteral(" of ") + QLatin1String(k.grid)
                              + QStringLiteral(" beyond the list's ") + QString::number(room) + QStringLiteral(" (at ") + QString::number(at) + u')';
            else if (width < view->horizontalHeader()->sectionSizeHint(c))
                faults << w->objectName() + QStringLiteral(": column ") + title + QStringLiteral(" is ") + QString::number(width)
                              + QStringLiteral(" wide, its title needs ") + QString::number(view->horizontalHeader()->sectionSizeHint(c));
            if (!k.whole.contains(field))
                continue;
            const int needs = static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(c);
            if (view->model()->rowCount() == 0)
                faults << w->objectName() + QStringLiteral(": no rows in ") + QLatin1String(k.grid) + QStringLiteral(" to show ") + title + QStringLiteral(" whole");
            else if (width < needs)
                faults << w->objectName() + QStringLiteral(": column ") + title + QStringLiteral(" is ") + QString::number(width)
                              + QStringLiteral(" wide, its texts need ") + QString::number(needs);
        }
    }
    return faults;
}

class TillGeometry : public SaleTest {
protected:
    void SetUp() override
    {
        if (!inXvfbChild())
            GTEST_SKIP() << "runs inside its Xvfb parent";
        SaleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv("TAVRO_HOME", home.toUtf8());
        for (int r = 1; r <= kCashierRightCount; ++r)
            server().exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C01', ?)"), Params{r});
        addGoods(QStringLiteral("B"), 100);
        addGoods(QStringLiteral("BIG"), 9999.99);
        // A sale of this till to return from, with its number and time as the till makes them.
        ASSERT_TRUE(sale.AddGoods(QStringLiteral("B")));
        sale.RecalcSaleTotals();
        CheckoutPayments cash;
        cash.due = sale.realAmount();
        WriteCheckoutPayments(sale.dtsMain, cash, 0, GetServerTime());
        ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
        sale.NewSale();
    }
    void TearDown() override
    {
        if (!inXvfbChild())
            return;
        qunsetenv("TAVRO_HOME");
        SaleTest::TearDown();
    }
};

TEST_P(TillGeometry, EveryWindowFitsTheScreenWithEverythingShown)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    RecordingScope boxes;
    // A window that opens another from its show step gets it closed at once.
    ScopedModalRunner nested([](QDialog *d) {
        d->close();
        return 0;
    });
    Dataset goods = server().query(QStringLiteral("SELECT GoodsNo, GoodsCode, GoodsName, BarCode FROM JBGoods"));
    const Dataset halted;
    const std::vector<std::function<QWidget *()>> windows = {
        [] { return new TfrmMain; },
        [] { return new TfrmQTSale; },
        [this] { return new TfrmQTXSPay(sale); },
        [] { return new TfrmCardPay; },
        [] { return new TfrmBankCardPay; },
        [] { return new TfrmVoucherCode; },
        [] { return new TfrmWXTBOptions; },
        [] { return new TfrmSelectEmployee; },
        [] { return new TfrmExchangeOptions; },
        [&goods] { return new TfrmSelectGoods(goods); },
        [] { return new TfrmSelectColorSize; },
        [&halted] { return new TfrmHaltSaleOrder(halted); },
        [] { return new TfrmCardPSWInput; },
        [] { return new TfrmChangeCardPSW; },
        [] { return new TfrmSelectCards; },
        [] { return new TfrmQTback; },
        [] { return new TfrmScreenEdit; },
        [] { return new TfrmRootInput; },
        [] { return new TfrmMemoInPut; },
        [] { return new TfrmLockScreen; },
        [] { return new TfrmOpenLock; },
        [] { return new TfrmGG; },
        [] { return new TfrmQrySaleDetail; },
        [] { return new TfrmQryGoods; },
        [] { return new TfrmQryCards; },
        [] { return new TfrmQTAddCards; },
        [] { return new TfrmQrySPGoods; },
        [] { return new TfrmQryCKCurrStore; },
        [] { return new TfrmQTSystemSet; },
        [] { return new TfrmFunKeySet; },
        [] { return new TfrmGetBoxMoney; },
        [] { return new TfrmLoginOptions; },
        [] { return new TfrmConnectToServer; },
        [] { return new TfrmSelectShop; },
        [] { return new TfrmChangePasswor; },
        [] { return new TfrmDownloadOptions; },
        [] { return new TfrmDoubelScreen; },
        // Its settings bar, as Ctrl+Shift+D opens it.
        [] {
            auto *screen = new TfrmDoubelScreen;
            screen->chkTopScroll->setChecked(true);   // the sub-title stays where the layout put it
            screen->Panel3->show();
            return screen;
        },
        // A stored-value card sale at checkout, its card and cash parts in a line of their own,
        // within the sale screen as the sale screen shows it.
        [this] {
            EXPECT_TRUE(sale.AddGoods(QStringLiteral("BIG"), QString(), false, 100, 0, 2));
            sale.RecalcSaleTotals();
            auto *screen = new TfrmQTSale;
            auto *pay = new TfrmQTXSPay(sale, screen);
            pay->showWithinParent();
            pay->CardPayAmount = 9999.99;
            pay->CashAmount = 9999.99;
            screen->show();
            tavro::test::waitForExposed(screen);
            CurrentSale().intCardKind = 2;   // the sale screen starts its sale without a card
            pay->show();
            return screen;
        },
        // Last: showing the handover summary closes the shift.
        [] { return new TfrmShowOverMsg; },
    };
    QStringList shown;
    for (const auto &make : windows) {
        std::unique_ptr<QWidget> w(make());
        w->show();
        tavro::test::waitUntil([&] { return !w->isVisible() || (w->windowHandle() && w->windowHandle()->isExposed()); });
        if (!w->isVisible())
            continue;   // a window that refuses to open (a right, a setting) is not seen
        shown << w->objectName();
        // A window manager frames and places a window after it shows; its layout follows, late on a
        // loaded machine: the wait ends when the window fits. A window that never does hangs the
        // case until ctest's limit, so each set of faults seen on the way is written out.
        QStringList found, seen;
        tavro::test::waitUntil([&] {
            found = geometryFaults(w.get(), area) + gridFaults(w.get());
            if (found != seen && !found.isEmpty())
                std::cerr << "not fitting yet: " << found.join(u'\n').toStdString() << std::endl;
            seen = found;
            return found.isEmpty();
        });
        w->hide();   // not closed: the main window's and the sale screen's close asks
    }
    EXPECT_EQ(shown.size(), int(windows.size())) << shown.join(u' ').toStdString();
}

TAVRO_INSTANTIATE_ENGINES(TillGeometry);

// A till's two screen sizes, each on a server of its own, with a window manager and without.
TEST(TillScreens, EveryTillWindowFitsAt800x600And1024x768)
{
    QStringList skipped;
    for (const char *size : {"800x600x24", "1024x768x24"})
        skipped << expectPassOnXvfb({QString::fromLatin1(size)}, QStringLiteral("*TillGeometry.*/SQLite"));
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(u' ').toStdString();
}

} // namespace
} // namespace tavro::test
