// The operator log viewer: filter by day range, computer, text and user; sort by title clicks;
// clear the rows shown.

#include "common/adminforms.h"

#include "tavro/core/rootform.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/guard.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro::admin {

namespace {

// FormShow sets strSQL and loads the log, and the query button runs the same SELECT with a WHERE
// clause; both go through open(), which replaces dtsLog. The grid displays that dataset and the
// clear button takes the rows to delete from it, so what is shown and what is deleted come from
// the same rows.
class TfrmSystemLog : public core::TfrmRootMDI {
public:
    explicit TfrmSystemLog(const core::FormCreateArgs &args) : TfrmRootMDI(args)
    {
        setWindowTitle(u("系统日志"));
        setModuleCName(u("系统日志"));
        auto *layout = new QVBoxLayout(this);
        auto *filter = new QGridLayout;
        dtpBegin = new TDateInput(this);
        dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
        dtpEnd = new TDateInput(this);
        dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
        edtComputer = box("edtComputer");
        edtContent = box("edtContent");
        edtUser = box("edtUser");
        filter->addWidget(new QLabel(u("开始日期"), this), 0, 0);
        filter->addWidget(dtpBegin, 0, 1);
        filter->addWidget(new QLabel(u("结束日期"), this), 0, 2);
        filter->addWidget(dtpEnd, 0, 3);
        filter->addWidget(new QLabel(u("计算机名"), this), 0, 4);
        filter->addWidget(edtComputer, 0, 5);
        filter->addWidget(new QLabel(u("操作描述"), this), 1, 0);
        filter->addWidget(edtContent, 1, 1);
        filter->addWidget(new QLabel(u("用 户 名"), this), 1, 2);
        filter->addWidget(edtUser, 1, 3);
        suiButton1 = new QPushButton(u("查 询"), this);
        suiButton1->setObjectName(QStringLiteral("suiButton1"));
        suiButton2 = new QPushButton(u("清除日志"), this);
        suiButton2->setObjectName(QStringLiteral("suiButton2"));
        filter->addWidget(suiButton1, 1, 4);
        filter->addWidget(suiButton2, 1, 5);
        layout->addLayout(filter);
        gdSystemLog = new DataGrid(this);
        gdSystemLog->setObjectName(QStringLiteral("gdSystemLog"));
        gdSystemLog->setReadOnly(true);
        gdSystemLog->setRowSelect(true);
        gdSystemLog->setDataset(&dtsLog);
        gdSystemLog->setColumns({GridColumn{QStringLiteral("ActionDate"), u("发生时间"), 135},
                                 GridColumn{QStringLiteral("Computer"), u("计算机名"), 115},
                                 GridColumn{QStringLiteral("UserNo"), u("用户登陆名"), 110},
                                 GridColumn{QStringLiteral("ActionContent"), u("操作过程描述"), 500}});
        // Title clicks sort the rows read, in marking order; nothing is read again.
        gdSystemLog->setAutoSort(true);
        layout->addWidget(gdSystemLog, 1);
        connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
        connect(suiButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton2Click(); }); });
    }

    // The grid is a child widget, destroyed by the base class after the member dtsLog is gone.
    // Detaching it here keeps it from pointing at a destroyed dataset.
    ~TfrmSystemLog() override { gdSystemLog->setDataset(nullptr); }

    TDateInput *dtpBegin = nullptr, *dtpEnd = nullptr;
    QLineEdit *edtComputer = nullptr, *edtContent = nullptr, *edtUser = nullptr;
    QPushButton *suiButton1 = nullptr, *suiButton2 = nullptr;
    DataGrid *gdSystemLog = nullptr;
    Dataset dtsLog;
    QString strSQL;

    void suiButton1Click()
    {
        // Both inputs are committed before isNull() and date() are read, so the check and the
        // query below use the same committed dates.
        dtpBegin->commit();
        dtpEnd->commit();
        if (dtpBegin->isNull() || dtpEnd->isNull()) {
            ShowHintBox(u("请选择开始日期和结束日期"));
            return;
        }
        // Whole days, whatever the time of day; every typed value is bound.
        QString where = QStringLiteral(" WHERE ActionDate>=? AND ActionDate<?");
        // The upper bound is midnight after the end day and is excluded: 3 May to 5 May becomes >=
        // 3 May 00:00 and < 6 May 00:00, so an entry at 23:59 on the 5th is found. Equal dates
        // give one whole day, and a begin date after the end date matches nothing.
        Params params{QDateTime(dtpBegin->date(), QTime(0, 0)), QDateTime(dtpEnd->date().addDays(1), QTime(0, 0))};
        const QPair<QLineEdit *, const char *> likes[] = {{edtComputer, "Computer"}, {edtContent, "ActionContent"}, {edtUser, "UserNo"}};
        for (const auto &l : likes) {
            // An empty box adds neither a condition nor a parameter. Filled boxes are joined with
            // AND, and their text is used untrimmed.
            if (l.first->text().isEmpty())
                continue;
            where += QStringLiteral(" AND %1 LIKE ? ESCAPE '\\'").arg(QLatin1String(l.second));
            // Each value is appended in the same pass as its placeholder, which keeps the two in
            // step. With only the user box filled with "op", the SQL gains one UserNo condition
            // and the third parameter is "%op%". The outer percent signs make it a "contains"
            // match; escapeLike goes with the ESCAPE clause above.
            params << QStringLiteral("%") + sql::escapeLike(l.first->text()) + QStringLiteral("%");
        }
        open(where, params);
    }

    // Deletes the rows shown (after a query only those), in one transaction.
    void suiButton2Click()
    {
        Connection &conn = SharedConnection();
        {
            // If a delete throws, the block is left before commit() and clear() is not reached, so
            // the grid keeps its rows.
            Transaction t(conn);
            Connection::Statement del(conn, QStringLiteral("DELETE FROM XTUserLog WHERE LogID=?"));
            // Rows are deleted by LogID, which the SELECT reads although no grid column shows it.
            // Entries logged after the last read are not in dtsLog and so stay in the table.
            for (int r = 0; r < dtsLog.rowCount(); ++r)
                del.exec(Params{dtsLog.value(r, QStringLiteral("LogID"))});
            t.commit();
        }
        dtsLog.clear();
    }

protected:
    void FormShow() override
    {
        TfrmRootMDI::FormShow();
        if (OpNoViewRight)
            return;
        strSQL = QStringLiteral("SELECT LogID, ActionDate, Computer, UserNo, ActionContent FROM XTUserLog");
        // An empty filter reads the whole log, with no date limit.
        RunGuarded([this] { open(QString(), Params{}); });
    }

private:
    QLineEdit *box(const char *name)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    }

    void open(const QString &where, const Params &params)
    {
        // The sort is saved before the assignment replaces the dataset, then set again on the new
        // rows, so a title-click order survives a new query. Without one, rows stay in ActionDate
        // order, with LogID deciding between equal times.
        const QString order = dtsLog.sort();
        dtsLog = SharedConnection().query(strSQL + where + QStringLiteral(" ORDER BY ActionDate, LogID"), params);
        if (!order.isEmpty())
            dtsLog.setSort(order);
    }
};

} // namespace

void RegisterSystemLogForm(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmSystemLog>(registry, QStringLiteral("TfrmSystemLog"));
}

} // namespace tavro::admin
