// The run-time windows of a user-defined report: TfrmText1 for a report without a date range (up
// to eight condition boxes) and TfrmText for one with a date range (seven boxes and the dates).

#include "userreports/queryfields.h"
#include "userreports/userreport.h"

#include "tavro/core/condition.h"
#include "tavro/core/customreport.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rootreport.h"
#include "tavro/widgets/dateinput.h"

#include <QFrame>
#include <QLineEdit>
#include <QToolButton>

namespace tavro::reports {

namespace {

class TfrmUserReport : public core::TfrmRootReport {
public:
    TfrmUserReport(const core::FormCreateArgs &args, bool dated)
        : TfrmRootReport(args), m_dataNo(args.customReportNo), m_dated(dated)
    {
        if (m_dated)
            setWindowTitle(QStringLiteral("报表1"));
        suitbPrint->hide();
        if (m_dated)
            bbtCC->hide();
        // The key arrives with the creation; the form is found again by it.
        core::SetHint(this, m_dataNo);
    }

    QString DataNo() const { return m_dataNo; }

protected:
    void FormCreate() override
    {
        Connection &conn = core::sharedConnection();
        if (m_dated)
            applyDateRange(conn);
        const int boxes = buildBoxes(conn);
        pnlSimpleQuery->setFixedHeight(boxes > 5 ? 81 : 54);
        TfrmRootReport::FormCreate();
        // Rights, advanced-query fields, column settings and the user log follow the report's key.
        if (!m_dataNo.trimmed().isEmpty())
            strModuleNo = m_dataNo;
        strMDataSQL = m_dataNo;
        slstSumFields = UserReportSumFields(conn, m_dataNo);
    }

    // The administrator's text is read under the guard: read-only, time-limited, one SELECT.
    Dataset QueryReport(const QString &sql) override { return RunUserReportSql(core::sharedConnection(), sql); }

private:
    void applyDateRange(Connection &conn)
    {
        AddDatePair(QStringLiteral("OrderDate"));
        const QVariant period = conn.scalar(
            QStringLiteral("SELECT dtMemo FROM XTJDQry WHERE COALESCE(DateFlag,0)=1 AND ModuleId=? ORDER BY QryId LIMIT 1"), Params{m_dataNo});
        const QPair<QDate, QDate> range = UserReportDateRange(period.toString(), core::GetServerTime());
        dtBeginDate->setDate(range.first);
        dtEndDate->setDate(range.second);
        strQuerystr = QLatin1Char(' ') + core::DateRangeTerm(QStringLiteral("OrderDate"), range.first, range.second) + QLatin1Char(' ');
        strQueryExplain = QStringLiteral("【 时间段:") + UserReportPeriodWord(period.toString()) + QStringLiteral(" 】");
    }

    // One box per simple-query field, in field order, as many as the window has slots.
    int buildBoxes(Connection &conn)
    {
        const int capacity = m_dated ? 7 : 8;
        const Dataset fields = conn.query(
            QStringLiteral("SELECT * FROM XTJDQry WHERE COALESCE(DateFlag,0)=0 AND ModuleId=? ORDER BY QryId"), Params{m_dataNo});
        for (int r = 0; r < fields.rowCount() && r < capacity; ++r) {
            const QString n = QString::number(r + 1);
            const int picker = fields.value(r, QStringLiteral("HelpContext")).toInt();
            const QString name = QStringLiteral("suiEdt") + n;
            AddEditBox(name, fields.value(r, QStringLiteral("FileName")).toString(), fields.value(r, QStringLiteral("tag")).toInt(),
                       fields.value(r, QStringLiteral("Helpkeyword")).toString(), picker);
            // The picker button shows only when the field asks for one; the box keeps its picker.
            if (auto *button = findChild<QWidget *>(name + QStringLiteral("Button")))
                button->setVisible(fields.value(r, QStringLiteral("btFlag")).toInt() == 1);
        }
        return fields.rowCount();
    }

    QString m_dataNo;
    bool m_dated;
};

} // namespace

void registerUserReportRunners(core::FormRegistry &registry)
{
    registry.registerForm(core::DateReportFormClass,
                          [](const core::FormCreateArgs &args) -> QWidget * { return new TfrmUserReport(args, true); });
    registry.registerForm(core::PlainReportFormClass,
                          [](const core::FormCreateArgs &args) -> QWidget * { return new TfrmUserReport(args, false); });
}

} // namespace tavro::reports
