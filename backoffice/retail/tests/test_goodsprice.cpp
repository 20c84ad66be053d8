#include "retailfixture.h"

#include "prices/goodsprice.h"

#include "tavro/widgets/datagrid.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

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
    EXPECT_EQ(prices(), QStringLiteral("SP01:120/90#8 SP02:10/9#7 SP03:30/25#9")) << "nothing changed, nothing written";
}

// A price still being typed in its cell when 保 存 is clicked is saved.
TEST_P(GoodsPriceTest, SaveTakesThePriceBeingTyped)
{
    grantAll("frmSetGoodsPrice");
    retail::TfrmSetGoodsPrice *w = open();
    ASSERT_NE(w, nullptr);
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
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

TAVRO_INSTANTIATE_ENGINES(GoodsPriceTest);

} // namespace
