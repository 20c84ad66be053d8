/*
 * Plays a user of the phone settings dialog, opened from its menu entry, and compares the fields
 * with the one row of MB_SysSet. The first test saves twice: the first save has to create the row,
 * and the reopened dialog has to show those values before the second save changes them. The second
 * test makes a save fail under an open dialog. In both, the ScopedModalRunner has to exist before
 * the menu click, because its lambda does the typing while the dialog is up.
 */
#include "linksfixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace tavro;

namespace {

class MobileSetTest : public linkstest::LinksWindowTest {
protected:
    void SetUp() override
    {
        LinksWindowTest::SetUp();
        // A skip raised in the base SetUp only returns from the base, so it has to be checked
        // again here before the grant is written.
        if (IsSkipped())
            return;
        grant("970002", "01");
    }

    // The radio button of a group's choice (0 or 1).
    static QRadioButton *choice(QWidget *form, const char *group, int value)
    {
        // Counts the buttons in the order findChildren gives them, not by a button id. An index
        // out of range gives a null pointer, which the callers dereference.
        return form->findChild<QGroupBox *>(QLatin1String(group))->findChildren<QRadioButton *>().value(value);
    }

    // The three numbers of the last line are radio choices, 0 or 1; expectRow expects the same
    // number as the stored text.
    struct Values {
        int lines, goods;
        bool twoD;
        int month, quantity, bar;
    };

    // Opens the dialog through the menu, checks what it shows, enters next and saves.
    void openAndSave(const Values *shown, const Values &next)
    {
        // Set inside the lambda and asserted at the end: if no dialog came up, none of the checks
        // in the lambda would run and the test would pass without them.
        bool ran = false;
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            ran = true;
            EXPECT_EQ(form->windowTitle(), QStringLiteral("手机端参数设置"));
            auto *lines = form->findChild<QSpinBox *>(QStringLiteral("suidbRptLines"));
            auto *goods = form->findChild<QSpinBox *>(QStringLiteral("suidbAddGoodsCount"));
            auto *twoD = form->findChild<QCheckBox *>(QStringLiteral("suiDBChart3D"));
            if (shown) {
                EXPECT_EQ(lines->value(), shown->lines);
                EXPECT_EQ(goods->value(), shown->goods);
                EXPECT_EQ(twoD->isChecked(), shown->twoD);
                EXPECT_TRUE(choice(form, "suiDBChartMonth", shown->month)->isChecked());
                EXPECT_TRUE(choice(form, "suiDBChartQuantityTotal", shown->quantity)->isChecked());
                EXPECT_TRUE(choice(form, "suiDBChartBar", shown->bar)->isChecked());
            }
            lines->setValue(next.lines);
            goods->setValue(next.goods);
            twoD->setChecked(next.twoD);
            choice(form, "suiDBChartMonth", next.month)->setChecked(true);
            choice(form, "suiDBChartQuantityTotal", next.quantity)->setChecked(true);
            choice(form, "suiDBChartBar", next.bar)->setChecked(true);
            form->findChild<QPushButton *>(QStringLiteral("suibtSave"))->click();
            return 0;
        });
        ASSERT_TRUE(menu->click(QStringLiteral("N83")));
        coretest::pumpEvents();
        ASSERT_TRUE(ran);
    }

    void expectRow(const Values &v)
    {
        // Read without any condition, so a second save that inserted a row instead of changing the
        // first gives two rows and fails.
        const Dataset rows = db().query(QStringLiteral("SELECT * FROM MB_SysSet"));
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("RptLines")).toInt(), v.lines);
        EXPECT_EQ(rows.value(0, QStringLiteral("AddGoodsCount")).toInt(), v.goods);
        EXPECT_EQ(rows.text(QStringLiteral("Chart3D")), v.twoD ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(rows.text(QStringLiteral("ChartMonth")), QString::number(v.month));
        EXPECT_EQ(rows.text(QStringLiteral("ChartQuantityTotal")), QString::number(v.quantity));
        EXPECT_EQ(rows.text(QStringLiteral("ChartBar")), QString::number(v.bar));
    }
};

TEST_P(MobileSetTest, SavingCreatesTheOnlyRowThenChangesIt)
{
    // The two sets differ in every field, so a field that is not saved or not loaded again shows
    // up.
    const Values first{50, 20, true, 1, 0, 1};
    openAndSave(nullptr, first);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    expectRow(first);
    const Values second{30, 10, false, 0, 1, 0};
    openAndSave(&first, second);
    expectRow(second);
}

TEST_P(MobileSetTest, AFailedSaveSaysSoAndKeepsTheDialogOpen)
{
    bool stayedOpen = false;
    core::ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        coretest::pumpEvents();
        form->findChild<QSpinBox *>(QStringLiteral("suidbRptLines"))->setValue(9);
        // Dropped only now, after the dialog has loaded its values, so that the save is what
        // fails.
        db().exec(QStringLiteral("DROP TABLE MB_SysSet"));
        form->findChild<QPushButton *>(QStringLiteral("suibtSave"))->click();
        // Read before the cancel click, which closes the dialog.
        stayedOpen = form->isVisible();
        form->findChild<QPushButton *>(QStringLiteral("suibtCancel"))->click();
        return 0;
    });
    ASSERT_TRUE(menu->click(QStringLiteral("N83")));
    coretest::pumpEvents();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败")});
    EXPECT_FALSE(db().inTransaction());
}

TAVRO_INSTANTIATE_ENGINES(MobileSetTest);

} // namespace
