/*
 * Writes a grid's visible columns to an .xls file and asks the user where to save it. The export
 * overloads all end in the one that takes an XlsGridView, which reports failure by returning
 * false. Asking, exporting and announcing are separate calls for the caller to chain, and they
 * complete the file name by the same rule. The save dialog can be replaced for the whole process,
 * and the last chosen folder is remembered until the program ends.
 */
#include "tavro/widgets/gridexport.h"

#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <exception>
#include <utility>

namespace tavro {

namespace {

bool endsWithXls(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive);
}

// An empty function here means that Qt's own file dialog is used.
SaveFileDialogAt &currentSaveDialog()
{
    static SaveFileDialogAt dialog;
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
        // A column the operator may not see the figures of leaves the grid as it shows there.
        if (!c.displayFormat.isEmpty() && !c.displayFormat.contains(QLatin1Char('0')) && !c.displayFormat.contains(QLatin1Char('#')))
            column.mask = c.displayFormat;
        else
            column.decimals = formatDecimals(c.displayFormat);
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
    // An empty grid is told to the user, while an empty file name, as from a cancelled dialog,
    // returns false silently.
    if (!grid.dataset || grid.dataset->isEmpty()) {
        ShowHintBox(QStringLiteral("没有可导出的数据"));
        return false;
    }
    if (fileName.isEmpty())
        return false;
    // Exceptions end here as false without a message, so the caller has to tell the user.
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

// Returns the dialog that was set before, so that the caller can put it back.
SaveFileDialogAt setSaveFileDialog(SaveFileDialogAt dialog)
{
    return std::exchange(currentSaveDialog(), std::move(dialog));
}

// The older three-argument form is wrapped and loses the start path. An empty function must stay
// empty: once wrapped it would count as set, and calling it would throw.
ScopedSaveFileDialog::ScopedSaveFileDialog(SaveFileDialog dialog)
    : m_previous(setSaveFileDialog(dialog ? SaveFileDialogAt([dialog](QWidget *parent, const QString &title, const QString &filter,
                                                                      const QString &) { return dialog(parent, title, filter); })
                                          : SaveFileDialogAt()))
{
}

ScopedSaveFileDialog::ScopedSaveFileDialog(SaveFileDialogAt dialog) : m_previous(setSaveFileDialog(std::move(dialog))) {}

// Nested scopes have to end in reverse order, or an outer dialog is restored too early.
ScopedSaveFileDialog::~ScopedSaveFileDialog()
{
    setSaveFileDialog(std::move(m_previous));
}

namespace {
QString &lastExportFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString AskSaveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &suggested)
{
    const SaveFileDialogAt &dialog = currentSaveDialog();
    // The user's documents the first time, then the folder of the last file saved.
    // A folder that does not exist would be offered as the file's name: the home folder then.
    QString folder = lastExportFolder().isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : lastExportFolder();
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // A bare "report.xls" is placed in the folder, an absolute path is taken as it is, and without
    // a suggestion the dialog opens on the folder alone.
    const QString start = suggested.isEmpty() ? folder : QFileInfo(suggested).isAbsolute() ? suggested : QDir(folder).filePath(suggested);
    const QString name = dialog ? dialog(parent, title, filter, start) : QFileDialog::getSaveFileName(parent, title, start, filter);
    // Cancelling gives an empty name and leaves the remembered folder alone.
    if (!name.isEmpty())
        lastExportFolder() = QFileInfo(name).absolutePath();
    return name;
}

QString AskXlsFileName(QWidget *parent, const QString &title, const QString &suggested)
{
    QString offered = suggested.trimmed();
    // A title may hold characters no file name can.
    static const QRegularExpression unfit(QStringLiteral("[\\\\/:*?\"<>|]"));
    // "Stock 1/2" becomes "Stock 1_2" and is then offered as "Stock 1_2.xls". Slashes are replaced
    // too, so the suggestion can't carry a folder.
    offered.replace(unfit, QStringLiteral("_"));
    if (!offered.isEmpty() && !endsWithXls(offered))
        offered += QStringLiteral(".xls");
    const QString name = AskSaveFileName(parent, title, QStringLiteral("Excel Files(*.xls)"), offered);
    if (name.isEmpty() || endsWithXls(name))
        return name;
    return name + QStringLiteral(".xls");
}

void ShowExportedFile(const QString &fileName)
{
    // The same completion as in ExportGridToXls, so the message names the file that was written.
    const QString target = endsWithXls(fileName) ? fileName : fileName + QStringLiteral(".xls");
    ShowHintBox(QStringLiteral("数据已导出到文件：\n%1").arg(QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath())));
}

} // namespace tavro
