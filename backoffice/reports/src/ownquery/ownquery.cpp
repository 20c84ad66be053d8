#include "ownquery/ownquery.h"

#include "tavro/core/condition.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/platform/usererror.h"
#include "tavro/widgets/messages.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tavro::reports {

void ApplyRunningBalance(Dataset &rows, const LedgerRule &rule)
{
    if (rows.isEmpty())
        return;
    rows.disableControls();
    struct Resume {
        Dataset &d;
        ~Resume() { d.enableControls(); }
    } resume{rows};
    const int current = rows.recNo();
    QString previous = rows.value(0, rule.groupColumn).toString();
    double balance = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString group = rows.value(r, rule.groupColumn).toString();
        if (group != previous || rows.value(r, QStringLiteral("Type")).toString().trimmed() == rule.openingType) {
            balance = rows.value(r, rule.balanceColumn).toDouble();
        } else {
            double moved = 0;
            for (const QString &f : rule.added)
                moved += rows.value(r, f).toDouble();
            for (const QString &f : rule.subtracted)
                moved -= rows.value(r, f).toDouble();
            balance += moved;
            rows.setValue(r, rule.balanceColumn, balance);
        }
        previous = group;
    }
    // Shown only: the computed values are not changes to write.
    rows.mergeChanges();
    rows.moveTo(current < 0 ? 0 : current);
}

TfrmOwnQueryReport::TfrmOwnQueryReport(const core::FormCreateArgs &args, const OwnQuerySettings &settings)
    : TfrmStandardReport(args, settings.report), m_own(settings)
{
    // No default period: the dates start empty, and nothing is read before the first query.
    strQuerystr.clear();
    strQueryExplain.clear();
    if (dtBeginDate)
        dtBeginDate->clear();
    if (dtEndDate)
        dtEndDate->clear();
    suitbAdd->hide();
}

NamedParams TfrmOwnQueryReport::QueryParams() const
{
    NamedParams values;
    const auto boxText = [this](const QString &name, bool trimmed) {
        const auto *box = findChild<QLineEdit *>(name);
        const QString text = box ? box->text() : QString();
        return trimmed ? text.trimmed() : text;
    };
    for (const QueryParam &p : m_own.params) {
        switch (p.source) {
        case QueryParam::Source::BeginDate:
            values.insert(p.name, dtBeginDate && !dtBeginDate->isNull() ? QVariant(QDateTime(dtBeginDate->date(), QTime(0, 0))) : QVariant());
            break;
        case QueryParam::Source::EndDate:
            values.insert(p.name,
                          dtEndDate && !dtEndDate->isNull() ? QVariant(QDateTime(dtEndDate->date().addDays(1), QTime(0, 0))) : QVariant());
            break;
        case QueryParam::Source::Box:
            values.insert(p.name, boxText(p.box, true));
            break;
        case QueryParam::Source::BoxAsTyped:
            values.insert(p.name, boxText(p.box, false));
            break;
        case QueryParam::Source::Empty:
            values.insert(p.name, QString());
            break;
        case QueryParam::Source::Number: {
            const QString text = boxText(p.box, true);
            bool ok = true;
            const double number = text.isEmpty() ? 0 : text.toDouble(&ok);
            if (!ok)
                throw UserError(QStringLiteral("“%1”不是有效的数字！").arg(text));
            values.insert(p.name, text.isEmpty() ? QVariant() : QVariant(number));
            break;
        }
        case QueryParam::Source::TypeCode:
            values.insert(p.name, boxText(p.box, true).isEmpty() ? QString() : strGoodsTypeNo);
            break;
        }
    }
    return values;
}

Dataset TfrmOwnQueryReport::QueryReport(const QString &)
{
    // The text runs as stored: its parameters carry the condition.
    return core::sharedConnection().query(strReportSQL, m_pending ? *m_pending : QueryParams());
}

void TfrmOwnQueryReport::suiBtQueryClick()
{
    if (!m_own.datesOptional && (!dtBeginDate || !dtEndDate || dtBeginDate->isNull() || dtEndDate->isNull())) {
        ShowHintBox(QStringLiteral("请选择开始日期和结束日期！"));
        return;
    }
    if (strReportSQL.isEmpty())
        return;
    // The parameters first, as the boxes hold them: a box that holds no number stops the query
    // before anything is read, and empty dates stay empty (the explanation fills them in).
    m_pending = QueryParams();
    const bool undated = dtBeginDate && dtBeginDate->isNull() && dtEndDate && dtEndDate->isNull();
    BuildFilterRows(dtsQuery);
    if (undated) {
        dtBeginDate->clear();
        dtEndDate->clear();
    }
    QString condition, explanation;
    core::FilterRowsToWhereHinted(dtsQuery, condition, explanation);
    strQueryExplain = condition.trimmed().isEmpty() ? QString() : explanation;
    lblExplain->setText(strQueryExplain);
    struct Taken {
        std::optional<NamedParams> &p;
        ~Taken() { p.reset(); }
    } taken{m_pending};
    OpenReport(QString());
    // An opener's handed condition has no place in a parameterised text.
    TakeHandedFilter();
}

void TfrmOwnQueryReport::dtsReportAfterOpen()
{
    if (m_own.ledger)
        ApplyRunningBalance(dtsReport, *m_own.ledger);
    TfrmStandardReport::dtsReportAfterOpen();
}

void TfrmOwnQueryReport::OpenDrillDown(int viewType)
{
    if (!m_own.codeBox.isEmpty())
        openLedger();
    else if (!m_own.typeWindows.isEmpty())
        openLineDocument();
    else
        TfrmStandardReport::OpenDrillDown(viewType);
}

// The ledger of exactly the row's partner for this period, already queried.
void TfrmOwnQueryReport::openLedger()
{
    if (dtsReport.isEmpty())
        return;
    const QString code = CurrentValue(m_own.codeColumn);
    const QString name = CurrentValue(m_own.nameColumn);
    auto *ledger = qobject_cast<TfrmOwnQueryReport *>(OpenDetailReport(m_own.report.detailClass, QString()));
    if (!ledger)
        return;
    if (ledger->dtBeginDate && dtBeginDate)
        ledger->dtBeginDate->setDate(dtBeginDate->date());
    if (ledger->dtEndDate && dtEndDate)
        ledger->dtEndDate->setDate(dtEndDate->date());
    if (auto *box = ledger->findChild<QLineEdit *>(m_own.codeBox))
        box->setText(code);
    if (auto *box = ledger->findChild<QLineEdit *>(m_own.nameBox))
        box->setText(name);
    ledger->suiBtQuery->click();
}

void TfrmOwnQueryReport::openLineDocument()
{
    if (CurrentValue(m_own.numberColumn).isEmpty())
        return;
    const QString number = CurrentValue(m_own.numberColumn);
    const QString type = CurrentValue(QStringLiteral("Type")).trimmed();
    for (const TypeWindow &w : m_own.typeWindows) {
        if (w.type == type) {
            OpenDocumentForm(w.numberMark.isEmpty() || number.contains(w.numberMark) ? w.className : w.otherClass);
            return;
        }
    }
}

void registerOwnQueryReports(core::FormRegistry &registry)
{
    for (const OwnQuerySettings &s : OwnQueryReports()) {
        const OwnQuerySettings *settings = &s;
        registry.registerForm(s.report.className, [settings](const core::FormCreateArgs &args) -> QWidget * {
            return new TfrmOwnQueryReport(args, *settings);
        });
    }
}

} // namespace tavro::reports
