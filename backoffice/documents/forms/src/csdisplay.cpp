// The read-only colour x size display of a document's lines: per line one row with the line's
// columns and one row per colour (sizes across) or per size (colours across).
#include "tavro/documentforms/rootorderbill.h"

#include "tavro/core/gridlayout.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/core/dmfm.h"
#include "tavro/widgets/messages.h"
#include "tavro/core/modulestore.h"

#include <QHash>
#include <QPalette>
#include <QSet>
#include <QTableView>

namespace tavro::documentforms {

using namespace tavro::core;

namespace {

// Maps the first column of the query to the second, reading the table once instead of once per
// cell. A code that is not in it later yields an empty name.
QHash<QString, QString> namesOf(const QString &sql)
{
    QHash<QString, QString> out;
    const Dataset ds = DMFM().PADOConnetion1.query(sql);
    for (int r = 0; r < ds.rowCount(); ++r)
        out.insert(ds.value(r, 0).toString(), ds.value(r, 1).toString());
    return out;
}

} // namespace

void TfrmRootOrderBill::ShowSizesAcross()
{
    buildPivot(1);
}

void TfrmRootOrderBill::ShowColorsAcross()
{
    buildPivot(2);
}

// Builds dtsDetailShow from the posted lines and their colour and size rows, then points the grid
// at it. With sizes across, red S 2, red M 3 and blue M 1 become a line row headed S, M, a red row
// 2, 3 and a blue row with 1 under M. ShowLineSummary reverses the switch.
void TfrmRootOrderBill::buildPivot(int mode)
{
    // Refused while saving is possible, because the grid would then show a copy that does not
    // follow edits.
    if (bSave->isEnabled() || strDTableName.isEmpty() || dtsDetailCS.fieldCount() == 0)
        return;
    intShow = mode;
    // Layout and deletion commands belong to the normal line grid and stay off until
    // ShowLineSummary restores them.
    btSaveDesk->setEnabled(false);
    NEdtColumn->setEnabled(false);
    bDeleteLine->setEnabled(false);
    const bool sizesAcross = mode == 1;
    const QString across = sizesAcross ? QStringLiteral("SizeNo") : QStringLiteral("ColorNo");

    dtsDetail.disableControls();
    dtsDetailCS.disableControls();
    // Restores both datasets on leaving the function, also when a query below throws.
    struct Enable {
        Dataset &a, &b;
        ~Enable()
        {
            a.enableControls();
            b.enableControls();
        }
    } enable{dtsDetail, dtsDetailCS};

    // n: the most distinct column members of any one line.
    QHash<int, QSet<QString>> perLine;
    for (int r = 0; r < dtsDetailCS.rowCount(); ++r)
        perLine[dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt()].insert(dtsDetailCS.value(r, across).toString());
    // Columns are shared by position and not by size: a line in S, M, L and another in M, XL need
    // three columns, not four, as each line row carries its own headings.
    int n = 0;
    for (const QSet<QString> &s : std::as_const(perLine))
        n = qMax(n, int(s.size()));

    const QHash<QString, QString> colors = namesOf(QStringLiteral("select ColorNo, ColorName from JBColor"));
    const QHash<QString, QString> sizes = namesOf(QStringLiteral("select SizeNo, SizeName from JBSize"));

    Dataset show;
    const QStringList lineFields = dtsDetail.fieldNames();
    for (const QString &f : lineFields)
        show.addField(f);
    for (int k = 1; k <= n; ++k)
        show.addField(QStringLiteral("F%1").arg(k));
    show.addField(QStringLiteral("CSName"));

    for (int line = 0; line < dtsDetail.rowCount(); ++line) {
        if (dtsDetail.value(line, QStringLiteral("GoodsNo")).toString().isEmpty())
            continue;
        const int serial = dtsDetail.value(line, QStringLiteral("SerialNo")).toInt();
        show.append();
        for (const QString &f : lineFields)
            show.setValue(f, dtsDetail.value(line, f));
        show.post();
        // Stays valid while sub-rows are added, because rows are only appended. The heading search
        // below goes back to it for each cell.
        const int lineRow = show.rowCount() - 1;
        // Fresh for each line, so red under one line never lands in the red row of another.
        QHash<QString, int> subRows;
        for (int r = 0; r < dtsDetailCS.rowCount(); ++r) {
            if (dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() != serial)
                continue;
            const QString colorName = colors.value(dtsDetailCS.value(r, QStringLiteral("ColorNo")).toString());
            const QString sizeName = sizes.value(dtsDetailCS.value(r, QStringLiteral("SizeNo")).toString());
            const QString heading = sizesAcross ? sizeName : colorName;
            const QString label = sizesAcross ? colorName : sizeName;
            int k = 0;
            // Takes the column already headed by this name, or claims the first free one. Headings
            // therefore stand in the order in which the rows first mention them.
            for (int i = 1; i <= n; ++i) {
                const QString f = QStringLiteral("F%1").arg(i);
                const QString v = show.value(lineRow, f).toString();
                if (v.isEmpty() || v == heading) {
                    if (v.isEmpty())
                        show.setValue(lineRow, f, heading);
                    k = i;
                    break;
                }
            }
            // n covers the line with the most members, so a column should be found. If not, the
            // remaining cells of this line are dropped and the next line is still built.
            if (k == 0) {
                ShowMessageBox(QStringLiteral("转换错！"), QString(), QMessageBox::Information);
                break;
            }
            int sub = subRows.value(label, -1);
            if (sub < 0) {
                show.append();
                show.setValue(QStringLiteral("OrderNo"), dtsDetail.value(line, QStringLiteral("OrderNo")));
                show.setValue(QStringLiteral("SerialNo"), serial);
                show.setValue(QStringLiteral("CSName"), label);
                show.post();
                sub = show.rowCount() - 1;
                subRows.insert(label, sub);
            }
            // Written as text because the same column holds headings in the line row. Fifteen
            // digits print 3 as 3 and 2.5 as 2.5, and keep a sum such as 0.1 + 0.2 at 0.3.
            show.setValue(sub, QStringLiteral("F%1").arg(k), QString::number(dtsDetailCS.value(r, QStringLiteral("Quantity")).toDouble(), 'g', 15));
        }
        // Closes each line's block with an empty row that carries only the document and serial
        // numbers.
        show.append();
        show.setValue(QStringLiteral("OrderNo"), dtsDetail.value(line, QStringLiteral("OrderNo")));
        show.setValue(QStringLiteral("SerialNo"), serial);
        show.setValue(QStringLiteral("GoodsNo"), QVariant());
        show.post();
    }
    show.mergeChanges();
    show.first();
    // Moved into the member because the grid keeps working with it after this function returns.
    dtsDetailShow = std::move(show);

    // Columns: the line columns of the module, with the pivot columns before Quantity.
    QVector<GridColumn> columns;
    RunGuarded([&] { columns = columnsFromModuleFields(OpenModuleFields(strDDataSQL)); });
    QVector<GridColumn> pivot;
    GridColumn name;
    name.fieldName = QStringLiteral("CSName");
    name.title = sizesAcross ? QStringLiteral("颜色") : QStringLiteral("尺码");
    name.width = 55;
    name.alignment = Qt::AlignCenter;
    pivot << name;
    for (int k = 1; k <= n; ++k) {
        GridColumn c;
        c.fieldName = QStringLiteral("F%1").arg(k);
        // All pivot columns share one title, as F1 may be S on one line and M on the next; the
        // real heading is in the line row.
        c.title = sizesAcross ? QStringLiteral("尺码| ") : QStringLiteral("颜色| ");
        c.width = 55;
        c.alignment = Qt::AlignCenter;
        pivot << c;
    }
    // Without a Quantity column the pivot goes to the end.
    int at = columns.size();
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).fieldName.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    // Inserting backwards at a fixed index keeps the order: for CSName, F1, F2 at 4, F2 goes in
    // first and is pushed to 6, leaving CSName at 4.
    for (int i = pivot.size() - 1; i >= 0; --i)
        columns.insert(at, pivot.at(i));
    dbgDetail->setDataset(&dtsDetailShow);
    dbgDetail->setColumns(columns);
    dbgDetail->setReadOnly(true);
    // Line rows (with goods) sky blue, their colour or size rows white; the chosen cell navy.
    dbgDetail->setRowColor([](const Dataset &rows, int row) {
        // Sub-rows and closing rows never receive a GoodsCode, which is what sets them apart. If
        // the dataset lacks that column, every row is white.
        const int goods = rows.fieldIndex(QStringLiteral("GoodsCode"));
        const bool line = goods >= 0 && !rows.value(row, goods).toString().isEmpty();
        return line ? PivotLineColor : QColor(Qt::white);
    });
    for (QTableView *view : {dbgDetail->view(), dbgDetail->frozenView()}) {
        QPalette p = view->palette();
        p.setColor(QPalette::Highlight, QColor(0, 0, 128));
        p.setColor(QPalette::HighlightedText, Qt::white);
        view->setPalette(p);
    }
    // Both follow setColumns, since the grid has just received a new set of columns.
    MaskLineColumns();
    SetupDetailFooter();
}

// Returns the grid to the editable lines and undoes what buildPivot changed: mode, colours,
// dataset, columns and commands.
void TfrmRootOrderBill::ShowLineSummary()
{
    // A kind without lines (the master plan) has no line grid to lay out.
    if (strDDataSQL.isEmpty())
        return;
    intShow = 0;
    dbgDetail->setRowColor({});
    // The pivot gave both views their own highlight colours; taking the grid's palette removes
    // them.
    for (QTableView *view : {dbgDetail->view(), dbgDetail->frozenView()})
        view->setPalette(dbgDetail->palette());
    dbgDetail->setDataset(&dtsDetail);
    dbgDetail->clearColumns();
    initDbGrid(dbgDetail, strDDataSQL);
    if (!slstFieldNames.isEmpty())
        SetupDetailFooter();
    // Editing and line deletion come back only if the document can be saved, while the layout
    // commands return in either case.
    dbgDetail->setReadOnly(!bSave->isEnabled());
    bDeleteLine->setEnabled(bSave->isEnabled());
    btSaveDesk->setEnabled(true);
    NEdtColumn->setEnabled(true);
}

} // namespace tavro::documentforms
