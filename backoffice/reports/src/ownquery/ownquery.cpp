/*
 * Runs the reports that bind their own query parameters. A form is created from one settings
 * entry, which it keeps by reference. When rows arrive, a ledger's balances are computed before
 * the standard handling sees them. A drill-down then goes one of three ways: a total opens and
 * queries its ledger, a ledger line opens its document, and the rest is left to the standard
 * report.
 */
#include "ownquery/ownquery.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/widgets/dateinput.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace tavro::reports {

void ApplyRunningBalance(Dataset &rows, const LedgerRule &rule)
{
    if (rows.isEmpty())
        return;
    // The guard below switches the controls on again on every way out, after the row position has
    // been restored.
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
        // The first row never counts as a group change, because previous starts with its own
        // group. With a balance of 100, a line with 50 added and 30 subtracted gets 120.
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

// The settings are held by reference and must outlive the form; the entries of OwnQueryReports()
// do.
TfrmOwnQueryReport::TfrmOwnQueryReport(const core::FormCreateArgs &args, const OwnQuerySettings &settings)
    : TfrmStandardReport(args, settings.report), m_own(settings)
{
    // The dates start on the current month or empty; nothing is read before the first query, and
    // the period reaches the query as its parameters, never as a condition.
    if (m_own.currentMonth) {
        ApplyDefaultMonth(QStringLiteral("OrderDate"));
    } else {
        strQueryExplain.clear();
        if (dtBeginDate)
            dtBeginDate->clear();
        if (dtEndDate)
            dtEndDate->clear();
    }
    strQuerystr.clear();
}

void TfrmOwnQueryReport::dtsReportAfterOpen()
{
    // Comes first so that the standard handling already finds the computed balances in the rows.
    if (m_own.ledger)
        ApplyRunningBalance(dtsReport, *m_own.ledger);
    TfrmStandardReport::dtsReportAfterOpen();
}

void TfrmOwnQueryReport::dbgReportSortMarkingChanged()
{
    if (!m_own.keepLineOrder)
        TfrmStandardReport::dbgReportSortMarkingChanged();
}

void TfrmOwnQueryReport::OpenDrillDown(int viewType)
{
    // The code box is asked first, so a report with both settings would open the ledger and not a
    // document.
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
    QList<QPair<QString, QString>> carried;
    for (const CarriedValue &c : m_own.report.carriedBoxes)
        carried.append({c.from, c.to});
    auto *ledger = qobject_cast<TfrmOwnQueryReport *>(OpenDetailReport(m_own.report.detailClass, QString(), carried));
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
    // The click comes last, since the query reads the dates and boxes filled above; earlier it
    // would run on the ledger's own defaults.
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
            // For a stocktaking type marked "PD", a number like PD001 opens className and one
            // without "PD" opens otherClass. A type without a mark opens className.
            OpenDocumentForm(w.numberMark.isEmpty() || number.contains(w.numberMark) ? w.className : w.otherClass);
            return;
        }
    }
}

void registerOwnQueryReports(core::FormRegistry &registry)
{
    for (const OwnQuerySettings &s : OwnQueryReports()) {
        // The factory keeps the address of the list element, not of the loop's reference, and the
        // list outlives the registry's use of it.
        const OwnQuerySettings *settings = &s;
        registry.registerForm(s.report.className, [settings](const core::FormCreateArgs &args) -> QWidget * {
            return new TfrmOwnQueryReport(args, *settings);
        });
    }
}

} // namespace tavro::reports

#include "moc_ownquery.cpp"
