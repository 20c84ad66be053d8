#include "tavro/test/datasets.h"
#include "tavro/widgets/dbcontrols.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

using namespace tavro;

// A box bound to show a field follows every change of the row, written with the handlers held
// back too, and a click of its own writes nothing: what it shows is the row's.
TEST(DataBinder, AShownBoxFollowsTheRowAndNeverWritesIt)
{
    Dataset ds = test::datasetOf({QStringLiteral("SettleTypeFlag"), QStringLiteral("CollateType")}, {{2, 1}}, true);
    DataBinder binder;
    binder.setDataset(&ds);
    QCheckBox pay, goods, collate;
    binder.bindShown(&pay, QStringLiteral("SettleTypeFlag"), 2);
    binder.bindShown(&goods, QStringLiteral("SettleTypeFlag"), 1);
    binder.bindShown(&collate, QStringLiteral("CollateType"));
    EXPECT_TRUE(pay.isChecked());
    EXPECT_FALSE(goods.isChecked());
    EXPECT_TRUE(collate.isChecked());
    QSignalSpy shown(&binder, &DataBinder::rowShown);

    ds.suspendHandlers();
    ds.setValue(QStringLiteral("SettleTypeFlag"), 1);
    ds.setValue(QStringLiteral("CollateType"), QVariant());
    ds.resumeHandlers();
    EXPECT_FALSE(pay.isChecked());
    EXPECT_TRUE(goods.isChecked());
    EXPECT_FALSE(collate.isChecked());
    EXPECT_GE(shown.count(), 2);

    collate.click();
    EXPECT_TRUE(ds.isNull(QStringLiteral("CollateType")));
    ds.clear();
    EXPECT_FALSE(goods.isChecked());
    EXPECT_FALSE(collate.isChecked());
}

// A list bound by its items' values shows the item of the value held and no item for any other
// (null among them); choosing an item writes its value, no item null.
TEST(DataBinder, AListShowsAndWritesItsItemsValues)
{
    Dataset ds = test::datasetOf({QStringLiteral("InOutTypeNo"), QStringLiteral("ExpenseType")}, {{2, QStringLiteral("我方垫付 ")}}, true);
    DataBinder binder;
    binder.setDataset(&ds);
    QComboBox type, expense;
    type.addItems({QStringLiteral("销售出货"), QStringLiteral("销售退回")});
    expense.addItems({QStringLiteral("对方垫付"), QStringLiteral("我方垫付"), QStringLiteral("自营费用")});
    binder.bind(&type, QStringLiteral("InOutTypeNo"), {1, 2});
    binder.bindText(&expense, QStringLiteral("ExpenseType"));
    EXPECT_EQ(type.currentText(), QStringLiteral("销售退回"));
    EXPECT_EQ(expense.currentText(), QStringLiteral("我方垫付"));

    for (const QVariant &none : {QVariant(), QVariant(7)}) {
        ds.setValue(QStringLiteral("InOutTypeNo"), none);
        EXPECT_EQ(type.currentIndex(), -1) << none.toString().toStdString();
    }
    type.setCurrentIndex(0);
    EXPECT_EQ(ds.toInt(QStringLiteral("InOutTypeNo")), 1);
    expense.setCurrentIndex(2);
    EXPECT_EQ(ds.text(QStringLiteral("ExpenseType")), QStringLiteral("自营费用"));
    type.setCurrentIndex(-1);
    EXPECT_TRUE(ds.isNull(QStringLiteral("InOutTypeNo")));
}
