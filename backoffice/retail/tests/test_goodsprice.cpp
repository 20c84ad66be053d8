#include "retailfixture.h"

#include "prices/goodsprice.h"

#include "typing.h"

#include "tavro/widgets/datagrid.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

using namespace tavro;
using namespace tavro::retailtest;

namespace {

class GoodsPriceTest : public RetailFixture {
protected:
    void SetUp() override
    {
        RetailFixture::SetUp();
        if (IsSkipped())
            return;
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, SRefPrice, MemberPrice, DownLogNo) VALUES (?,?,?,?,?,?)",
             {{"G1", "SP01", "衬衫", 100, 90, 4}, {"G2", "SP02", "袜子", 10, 9, 7}, {"G3", "SP03", "帽子", 30, 28, 2}});
    }
    retail::TfrmSetGoodsPrice *open()
    {
        EXPECT_TRUE(menu->click(QStringLiteral("NJBSetGoodsPrice")));
        pumpEvents();
        return qobject_cast<retail::TfrmSetGoodsPrice *>(host->findMdiForm(QStringLiteral("frmSetGoodsPrice")));
    }
    // A 会员价 typed into its cell as a person does: a click on the cell, F2, the text over the old
    // one. The cell's editor stays open. Offscreen no window manager gives the keyboard back after
    // a message box: the window is brought forward first, as a desktop does.
    void typePrice(retail::TfrmSetGoodsPrice *w, int row, const QString &text)
    {
        w->window()->activateWindow();
        tavro::test::waitForActive(w->window());
        QTableView *view = w->dbgReport->view();
        const QModelIndex cell = view->model()->index(row, w->dbgReport->columnIndex(QStringLiteral("MemberPrice")));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        pumpEvents();
        QTest::keyClick(view, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        coretest::typeText(editor, text);
        pumpEvents();
    }
    QString prices()
    {
        QStringList out;
        const Dataset rows = db().query(QStringLiteral("SELECT GoodsCode, SRefPrice, MemberPrice, DownLogNo FROM JBGoods ORDER BY GoodsCode"));
        for (int r = 0; r < rows.rowCount(); ++r)
            out << QStringLiteral("%1:%2/%3#%4")
                       .arg(rows.value(r, 0).toString())
                       .arg(rows.value(r, 1).toDouble())
                       .arg(rows.value(r, 2).toDouble())
                       .arg(rows.value(r, 3).toInt());
        return out.join(QLatin1Char(' '));
    }
};

// Changed prices are written in one batch, each changed goods with a new change number; the
// unchanged goods keep theirs.
TEST_P(GoodsPriceTest, SaveWritesChangedPricesWithNewChangeNumbers)
{
    grantAll("frmSetGoodsPrice");
    retail::TfrmSetGoodsPrice *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->dtsReport.rowCount(), 3);
    ASSERT_FALSE(w->suitbSave->isHidden());
    w->dtsReport.setValue(0, QStringLiteral("SRefPrice"), 120);
    w->dtsReport.setValue(2, QStringLiteral("MemberPrice"), 25);
    messages.clear();
    w->suitbSave->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(prices(), QStringLiteral("SP01:120/90#8 SP02:10/9#7 SP03:30/25#9"));
    messages.clear();
    w->suitbSave->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(prices(), QStringLiteral("SP01:120/90#8 SP02:10/9#7 SP03:30/25#9")) << "nothing changed, nothing written";
}

// A price still being typed in its cell when 保 存 is clicked is saved.
TEST_P(GoodsPriceTest, SaveTakesThePriceBeingTyped)
{
    grantAll("frmSetGoodsPrice");
    retail::TfrmSetGoodsPrice *w = open();
    ASSERT_NE(w, nullptr);
    w->window()->activateWindow();
    tavro::test::waitForActive(w->window());
    QTableView *view = w->dbgReport->view();
    const QModelIndex cell = view->model()->index(1, w->dbgReport->columnIndex(QStringLiteral("SRefPrice")));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("12"));
    messages.clear();
    QTest::mouseClick(w->suitbSave, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(prices(), QStringLiteral("SP01:100/90#4 SP02:12/9#8 SP03:30/28#2"));
}

// With the view right only the prices are read-only and there is no save.
TEST_P(GoodsPriceTest, WithoutTheEditRightNothingIsWritable)
{
    const QString id = db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo='frmSetGoodsPrice'")).toString();
    grant(id.toLatin1().constData(), "01");
    retail::TfrmSetGoodsPrice *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dtsReport.rowCount(), 3);
    EXPECT_TRUE(w->suitbSave->isHidden());
    w->suitbSaveClick();
    EXPECT_EQ(prices(), QStringLiteral("SP01:100/90#4 SP02:10/9#7 SP03:30/28#2"));
}

// Typed prices not yet saved are not dropped without a word: 退出, the tab's close button and the
// program's closing of its windows ask as document windows do; 否 keeps the window with its
// prices, 是 closes it and writes nothing. Once saved, 退出 closes at once.
TEST_P(GoodsPriceTest, ClosingWithUnsavedPricesAsksFirst)
{
    grantAll("frmSetGoodsPrice");
    const QString question = QStringLiteral("数据没有保存，确实要退出吗？");
    const QString unchanged = QStringLiteral("SP01:100/90#4 SP02:10/9#7 SP03:30/28#2");
    enum class Way { QuitButton, TabClose, ProgramClose };
    for (const Way way : {Way::QuitButton, Way::TabClose, Way::ProgramClose}) {
        SCOPED_TRACE(int(way));
        area->setViewMode(way == Way::TabClose ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
        area->setTabsClosable(true);
        QPointer<retail::TfrmSetGoodsPrice> w = open();
        ASSERT_TRUE(w);
        // Two 会员价 typed; the second is still in its cell editor when the window is closed.
        typePrice(w, 0, QStringLiteral("85"));
        typePrice(w, 2, QStringLiteral("26"));
        ASSERT_FALSE(HasFatalFailure());
        const auto close = [&] {
            switch (way) {
            case Way::QuitButton:
                QTest::mouseClick(w->suitbQuit, Qt::LeftButton);
                break;
            case Way::TabClose: {
                auto *tabs = area->findChild<QTabBar *>();
                ASSERT_NE(tabs, nullptr);
                QWidget *button = tabs->tabButton(tabs->currentIndex(), QTabBar::RightSide);
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
            case Way::ProgramClose:
                area->closeAllSubWindows();  // as the main window closes its windows
                break;
            }
            pumpEvents();
        };
        messages.clear();
        messages.answers = {QMessageBox::No};
        close();
        EXPECT_EQ(messages.texts(), QStringList{question});
        ASSERT_TRUE(w) << "否 closed the window";
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->dtsReport.value(0, QStringLiteral("MemberPrice")).toDouble(), 85);
        EXPECT_EQ(w->dtsReport.value(2, QStringLiteral("MemberPrice")).toDouble(), 26);

        messages.clear();
        messages.answers = {QMessageBox::Yes};
        close();
        EXPECT_EQ(messages.texts(), QStringList{question});
        EXPECT_TRUE(!w || !w->isVisible()) << "是 kept the window";
        EXPECT_EQ(prices(), unchanged);
        pumpEvents();
    }

    // Saved: nothing to ask.
    area->setViewMode(QMdiArea::SubWindowView);
    QPointer<retail::TfrmSetGoodsPrice> w = open();
    ASSERT_TRUE(w);
    w->dtsReport.setValue(1, QStringLiteral("MemberPrice"), 8);
    messages.clear();
    QTest::mouseClick(w->suitbSave, Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    messages.clear();
    QTest::mouseClick(w->suitbQuit, Qt::LeftButton);
    pumpEvents();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(!w || !w->isVisible());
    EXPECT_EQ(prices(), QStringLiteral("SP01:100/90#4 SP02:10/8#8 SP03:30/28#2"));
}

// The list is narrowed between edits, as it is worked: 查 询 over typed prices asks first. 否,
// which Enter gives, keeps the rows and the typed prices, and 保 存 then writes them; 是 reads the
// narrowed rows and writes nothing.
TEST_P(GoodsPriceTest, NarrowingOverTypedPricesAsksAndNoKeepsThemForTheSave)
{
    grantAll("frmSetGoodsPrice");
    const QString question = QStringLiteral("数据没有保存，确实要重新查询吗？");
    QPointer<retail::TfrmSetGoodsPrice> w = open();
    ASSERT_TRUE(w);
    auto *code = w->findChild<QLineEdit *>(QStringLiteral("edtGoodsCode"));
    ASSERT_NE(code, nullptr);
    const auto pressFromTheCodeBox = [&](QAbstractButton *button) {
        QTest::mouseClick(code, Qt::LeftButton);
        coretest::pressByKeys(button);
        pumpEvents();
    };
    typePrice(w, 0, QStringLiteral("85"));
    typePrice(w, 1, QStringLiteral("6"));
    ASSERT_FALSE(HasFatalFailure());
    coretest::keysInto(code, QStringLiteral("SP03"));
    {
        coretest::BoxesAnsweredByEnter boxes;
        pressFromTheCodeBox(w->suiBtQuery);
        EXPECT_EQ(boxes.texts, QStringList{question});
    }
    ASSERT_TRUE(w);
    ASSERT_EQ(w->dtsReport.rowCount(), 3);
    EXPECT_EQ(w->dtsReport.value(0, QStringLiteral("MemberPrice")).toDouble(), 85);
    EXPECT_EQ(w->dtsReport.value(1, QStringLiteral("MemberPrice")).toDouble(), 6);
    EXPECT_EQ(code->text(), QStringLiteral("SP03"));
    {
        coretest::BoxesAnsweredByEnter boxes;
        pressFromTheCodeBox(w->suitbSave);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("保存成功！")});
    }
    const QString saved = QStringLiteral("SP01:100/85#8 SP02:10/6#9 SP03:30/28#2");
    EXPECT_EQ(prices(), saved);

    typePrice(w, 0, QStringLiteral("70"));
    ASSERT_FALSE(HasFatalFailure());
    {
        coretest::BoxesAnsweredYes boxes;
        pressFromTheCodeBox(w->suiBtQuery);
        EXPECT_EQ(boxes.texts, QStringList{question});
    }
    ASSERT_TRUE(w);
    ASSERT_EQ(w->dtsReport.rowCount(), 1);
    EXPECT_EQ(w->dtsReport.value(0, QStringLiteral("GoodsCode")).toString(), QStringLiteral("SP03"));
    EXPECT_EQ(prices(), saved);
}

TAVRO_INSTANTIATE_ENGINES(GoodsPriceTest);

} // namespace
