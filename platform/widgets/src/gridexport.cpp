#include "tavro/widgets/gridexport.h"

#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"

#include <QFileDialog>

#include <exception>
#include <utility>

namespace tavro {

namespace {

bool endsWithXls(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive);
}

SaveFileDialog &currentSaveDialog()
{
    static SaveFileDialog dialog;
    return dialog;
}

} // namespace

XlsGridView GridXlsView(const DataGrid &grid)
{
    XlsGridView view;
    view.dataset = grid.dataset();
    const bool footer = grid.footerVisible();
    for (const GridColumn &c : grid.columnsInDisplayOrder()) {
        if (!c.visible)
            continue;
        XlsGridColumn column;
        column.fieldName = c.fieldName;
        column.caption = c.title;
        column.width = c.width;
        if (footer)
            column.footers = {grid.footerValue(c.fieldName)};
        view.columns.append(column);
    }
    return view;
}

bool ExportGridToXls(const DataGrid &grid, const QString &fileName)
{
    return ExportGridToXls(GridXlsView(grid), fileName);
}

bool ExportGridToXls(const XlsGridView &grid, const QString &fileName)
{
    if (!grid.dataset || grid.dataset->isEmpty()) {
        ShowHintBox(QStringLiteral("没有可导出的数据"));
        return false;
    }
    if (fileName.isEmpty())
        return false;
    try {
        WriteGridXls(grid, endsWithXls(fileName) ? fileName : fileName + QStringLiteral(".xls"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool ExportGridToXls(const XlsGridSource &grid, const QString &fileName)
{
    return ExportGridToXls(grid.xlsView(), fileName);
}

SaveFileDialog setSaveFileDialog(SaveFileDialog dialog)
{
    return std::exchange(currentSaveDialog(), std::move(dialog));
}

ScopedSaveFileDialog::ScopedSaveFileDialog(SaveFileDialog dialog) : m_previous(setSaveFileDialog(std::move(dialog))) {}

ScopedSaveFileDialog::~ScopedSaveFileDialog()
{
    setSaveFileDialog(std::move(m_previous));
}

QString AskSaveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &suggested)
{
    const SaveFileDialog &dialog = currentSaveDialog();
    return dialog ? dialog(parent, title, filter) : QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

QString AskXlsFileName(QWidget *parent, const QString &title)
{
    const QString name = AskSaveFileName(parent, title, QStringLiteral("Excel Files(*.xls)"));
    if (name.isEmpty() || endsWithXls(name))
        return name;
    return name + QStringLiteral(".xls");
}

} // namespace tavro
