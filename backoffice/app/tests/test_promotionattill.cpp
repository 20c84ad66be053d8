// A quantity-limited price promotion (限量价格促销) entered by keys in its window as a plain
// operator, approved into the goods and rung up at the till at its price.
#include "tillonset.h"

#include "promotions/promotions.h"

#include "tavro/documents/retailkinds.h"
#include "tavro/pos/sale.h"
#include "tavro/widgets/dateinput.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace tavro;
using tavro::coretest::pumpEvents;

namespace {

class LimitedPromotionAtTheTill : public apptest::TillOnSetFixture {};

} // namespace

// 促销价 shows for kind 7 as for 6 and 8; saved without it the scheme is refused naming the goods,
// with it saved and approved: the goods carries the price and the limit, the window shows 已审核
// with its approver and time, and the till rings the goods up at the promotion price.
TEST_P(LimitedPromotionAtTheTill, APricedSchemeIsApprovedAndRungUpAtItsPrice)
{
    auto *w = qobject_cast<retail::TfrmQTCXOrder *>(openDocumentWindow(QStringLiteral("N69"), documents::promotionKind()));
    ASSERT_NE(w, nullptr);
    w->window()->show();
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m) { typeCommandKey(*w, k, m); };
    coretest::OnlyExpectedBoxes boxes;
    key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(w->bSave->isEnabled());
    coretest::keysInto(w->suidbMemo, QStringLiteral("限量特惠"));
    for (TDateInput *date : {w->suidbBeginDate, w->suidbEndDate})
        coretest::keysInto(date->findChild<QLineEdit *>(), QStringLiteral("2026-12-01"));
    ASSERT_TRUE(coretest::chooseItem(w->suidbCXFlag, QStringLiteral("限量价格促销 ")));
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("CXFlag")), 7);
    for (const char *field : {"SalesPrice", "SalesQty"}) {
        const int column = w->dbgDetail->columnIndex(QLatin1String(field));
        ASSERT_GE(column, 0) << field;
        EXPECT_FALSE(w->dbgDetail->view()->isColumnHidden(column)) << field;
    }
    EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("GoodsCode"), QStringLiteral("SP002")), QStringList{});
    EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("SalesQty"), QStringLiteral("10")), QStringList{});

    const QString unpriced = QStringLiteral("商品“SP002”没有促销价，请输入促销价！");
    boxes.expect(unpriced);
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w->bSave->isEnabled());
    EXPECT_EQ(messages.texts(), QStringList{unpriced});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QTCXOrder")).toInt(), 0);

    EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("SalesPrice"), QStringLiteral("5.5")), QStringList{});
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(w->bSave->isEnabled()) << boxes.boxes.join(QLatin1Char('|')).toStdString();
    key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM QTCXOrder WHERE OrderNo=?"), Params{no}).toInt(), 1)
        << boxes.boxes.join(QLatin1Char('|')).toStdString();
    const Dataset goods = db().query(QStringLiteral("SELECT SalesPrice, SalesQty, SalesType FROM JBGoods WHERE GoodsNo='G2'"));
    EXPECT_DOUBLE_EQ(goods.toDouble(QStringLiteral("SalesPrice")), 5.5);
    EXPECT_DOUBLE_EQ(goods.toDouble(QStringLiteral("SalesQty")), 10);
    EXPECT_EQ(goods.toInt(QStringLiteral("SalesType")), 2);
    // The approved scheme reads as every approved document does.
    EXPECT_TRUE(w->pnlBottom->isVisible());
    EXPECT_TRUE(w->imgCheck->isVisible());
    EXPECT_EQ(w->suidbCheckMan->text(), QStringLiteral("张三"));
    EXPECT_FALSE(w->dbCheckDate->text().isEmpty());

    startTill();
    if (HasFatalFailure())
        return;
    pos::ClearCurrentSale();
    pos::SaleEngine sale;
    sale.NewSale();
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("SP002")));
    ASSERT_EQ(sale.dtsDetail.rowCount(), 1);
    EXPECT_DOUBLE_EQ(sale.dtsDetail.value(0, QStringLiteral("Price")).toDouble(), 5.5);
    sale.RecalcSaleTotals();
    EXPECT_DOUBLE_EQ(sale.realAmount(), 5.5);
}

TAVRO_INSTANTIATE_ENGINES(LimitedPromotionAtTheTill);
