/*
 * Makes the print button of a grid report print straight away, as a list whose columns, titles and
 * number formats are taken from the grid at that moment.
 */
#include "saletotal/gridlistreport.h"

#include "tavro/core/loginstate.h"
#include "tavro/report/listtemplate.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"

#include <QLabel>
#include <QToolButton>

namespace tavro::reports {

TfrmGridListReport::TfrmGridListReport(const core::FormCreateArgs &args, const QString &printTitle)
    : TfrmRootReport(args), m_printTitle(printTitle)
{
    // Without its menu the button sends a plain click, which the connection below turns into a
    // print.
    suitbPrint->setMenu(nullptr);
    suitbPrint->setPopupMode(QToolButton::DelayedPopup);
    connect(suitbPrint, &QToolButton::clicked, this, [this] { RunGuarded([this] { bPrintExecute(); }); });
}

void TfrmGridListReport::bPrintExecute()
{
    if (!CanPrint())
        return;
    QList<report::ListColumn> columns;
    for (int c = 0; c < dtsReport.fieldCount(); ++c) {
        const QString field = dtsReport.fieldName(c);
        // The columns the grid shows, under the grid's titles; a field's name decides nothing, as a
        // size or a store may be named like any helper column.
        const int shown = dbgReport->columnIndex(field);
        // Only a column the grid knows and hides is skipped. A field without a grid column has
        // index -1 and is printed under its field name.
        if (shown >= 0 && !dbgReport->isColumnVisible(shown))
            continue;
        const QString caption = shown >= 0 ? dbgReport->columns().at(shown).title : field;
        const QString format = shown >= 0 ? dbgReport->columns().at(shown).displayFormat : QString();
        // The width of 90 belongs to the first field of the data set, so when that one is hidden
        // the printed columns are all 70 wide.
        columns.append({field, caption, c == 0 ? 90 : 70, isFigureType(dtsReport.fieldType(c)), format});
    }
    core::PrintTemplate t;
    t.reportName = m_printTitle;
    t.report = report::makeListTemplate(m_printTitle, columns).toXml();
    t.preview = core::Login().AccPrintPreview;
    SetReportOperatorVariable(t.variables);
    t.variables.insert(QStringLiteral("查询条件"), report::quoteText(lblExplain->text()));
    PrintReport(t);
}

} // namespace tavro::reports

#include "moc_gridlistreport.cpp"
