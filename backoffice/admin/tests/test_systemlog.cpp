// The system log viewer, opened through its menu command by a plain operator with its rights.
#include "adminfixture.h"

#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>

using namespace tavro;
using namespace tavro::admintest;

namespace {

// Drives the log window as an operator would: the menu command opens it, the filter fields are
// filled, the buttons are clicked, and the outcome is read from the grid's dataset or from
// XTUserLog itself. SetUp leaves four known rows in the table, which makes exact row counts
// possible. Widgets are found by object name, so renaming one in the form breaks these tests.
class SystemLog : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        if (IsSkipped())
            return;
        grantAll("920004", {"01"});
        // Removes whatever was logged before this point, which would otherwise disturb the counts.
        db().exec(QStringLiteral("DELETE FROM XTUserLog"));
        const QDate d(2026, 3, 10);
        // The times sit on the edges of 10 March: its first and last seconds, the last second of
        // the 9th and the midnight that begins the 11th. A day boundary that is wrong by one
        // second changes a count.
        exec("INSERT INTO XTUserLog (UserNo, ActionDate, Computer, ActionContent) VALUES (?,?,?,?)",
             {{"张三", QDateTime(d, QTime(0, 0, 1)), "PC-1", "打开采购订单"},
              {"张三", QDateTime(d, QTime(23, 59, 59)), "PC-2", "删除商品资料"},
              {"李四", QDateTime(d.addDays(-1), QTime(23, 59, 59)), "PC-1", "打开采购订单"},
              {"李四", QDateTime(d.addDays(1), QTime(0, 0, 0)), "PC-1", "退出系统"}});
    }

    QWidget *openLog()
    {
        EXPECT_TRUE(menu->click(QStringLiteral("NXTLog")));
        pumpEvents();
        // The result can be null when no window opened, so callers assert on it before use.
        return host->findMdiForm(QStringLiteral("frmSystemLog"));
    }

    // Returns a reference to the grid's own dataset, not a copy.
    static Dataset &rowsOf(QWidget *form) { return *form->findChild<DataGrid *>(QStringLiteral("gdSystemLog"))->dataset(); }

    // Sets every filter on each call; an omitted one becomes empty, so nothing carries over from
    // the previous case.
    static void query(QWidget *form, const QDate &from, const QDate &to, const QString &computer = {}, const QString &content = {},
                      const QString &user = {})
    {
        form->findChild<TDateInput *>(QStringLiteral("dtpBegin"))->setDate(from);
        form->findChild<TDateInput *>(QStringLiteral("dtpEnd"))->setDate(to);
        form->findChild<QLineEdit *>(QStringLiteral("edtComputer"))->setText(computer);
        form->findChild<QLineEdit *>(QStringLiteral("edtContent"))->setText(content);
        form->findChild<QLineEdit *>(QStringLiteral("edtUser"))->setText(user);
        form->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click();
    }
};

TEST_P(SystemLog, FiltersByWholeDaysAndSubstrings)
{
    QWidget *form = openLog();
    ASSERT_NE(form, nullptr);
    // Every row, with the line the opening itself wrote.
    EXPECT_EQ(rowsOf(form).rowCount(), 5);
    const QDate d(2026, 3, 10);
    struct Case {
        QDate from, to;
        const char *computer, *content, *user;
        int rows;
    };
    // For example, 9 to 10 March gives 3 because midnight of the 11th is outside, while 10 to 11
    // March with PC-1 gives 2: the first row and that midnight row, without PC-2.
    const Case cases[] = {
        {d, d, "", "", "", 2},                  // a same-day range returns that day, any time of day
        {d.addDays(-1), d, "", "", "", 3},
        {d, d.addDays(1), "PC-1", "", "", 2},
        {d.addDays(-5), d.addDays(5), "", "采购", "", 2},
        {d.addDays(-5), d.addDays(5), "", "", "李", 2},
        {d.addDays(-5), d.addDays(5), "", "", "' OR '1'='1", 0},  // typed text never becomes SQL
        {d.addDays(-5), d.addDays(5), "PC_1", "", "", 0},          // % and _ are searched as typed
        {d.addDays(-5), d.addDays(5), "", "%", "", 0},
    };
    for (const Case &c : cases) {
        query(form, c.from, c.to, QString::fromUtf8(c.computer), QString::fromUtf8(c.content), QString::fromUtf8(c.user));
        EXPECT_EQ(rowsOf(form).rowCount(), c.rows) << c.computer << c.content << c.user;
    }
    // An empty date keeps the last result.
    form->findChild<TDateInput *>(QStringLiteral("dtpBegin"))->clear();
    form->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click();
    // The messages were not cleared since the form opened, so the exact match also shows that none
    // of the queries above raised one.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择开始日期和结束日期")});
    // The last case in the table left 0 rows, and that result has to remain.
    EXPECT_EQ(rowsOf(form).rowCount(), 0);

    // An over-long text is refused with the program's message; the last result stays.
    query(form, d, d);
    // Drops the message about the dates, so that the next comparison sees only the new one.
    messages.clear();
    query(form, d, d, {}, QString(50000, QLatin1Char('x')));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("查询内容不能超过1000个字符！")});
    // These are the two rows of 10 March from the accepted query just before.
    EXPECT_EQ(rowsOf(form).rowCount(), 2);
}

TEST_P(SystemLog, SortsByTwoColumnsAndClearsOnlyTheRowsShown)
{
    QWidget *form = openLog();
    ASSERT_NE(form, nullptr);
    auto *grid = form->findChild<DataGrid *>(QStringLiteral("gdSystemLog"));
    grid->clickTitle(grid->columnIndex(QStringLiteral("Computer")));
    // With Control held, the date becomes the second sort key and Computer stays the first.
    grid->clickTitle(grid->columnIndex(QStringLiteral("ActionDate")), Qt::ControlModifier);
    Dataset &rows = rowsOf(form);
    // Only PC- rows are collected, which leaves out the line logged by opening the window.
    QStringList order;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, QStringLiteral("Computer")).toString().startsWith(QLatin1String("PC-")))
            order << rows.value(r, QStringLiteral("Computer")).toString() + QLatin1Char('/') + rows.value(r, QStringLiteral("ActionContent")).toString();
    // Within PC-1 the rows run by time, 9, 10 and 11 March; the first two have the same text.
    EXPECT_EQ(order, (QStringList{"PC-1/打开采购订单", "PC-1/打开采购订单", "PC-1/退出系统", "PC-2/删除商品资料"}));

    const QDate d(2026, 3, 10);
    // Narrows the grid to the two rows of 张三, so the clear button has rows outside the result to
    // leave alone.
    query(form, d, d);
    form->findChild<QPushButton *>(QStringLiteral("suiButton2"))->click();
    EXPECT_EQ(count(db(), QStringLiteral("XTUserLog WHERE Computer LIKE 'PC-%'")), 2);
    // Both remaining PC- rows belong to 李四, the ones dated the 9th and the 11th.
    EXPECT_EQ(count(db(), QStringLiteral("XTUserLog WHERE UserNo='李四'")), 2);
}

TAVRO_INSTANTIATE_ENGINES(SystemLog);

} // namespace
