#pragma once

#include "tavro/platform/xlswriter.h"

#include <QString>
#include <functional>

class QWidget;

namespace tavro {

// Exports a grid: a title row of captions, every row of the dataset by the visible columns and
// the footer rows, with the column widths. An empty (or missing) dataset gives the hint
// "没有可导出的数据" and false; a name not ending in ".xls" (any letter case) gets ".xls"
// appended. Answers true, or false when the file could not be written (no message).
bool ExportGridToXls(const XlsGridView &grid, const QString &fileName);
bool ExportGridToXls(const XlsGridSource &grid, const QString &fileName);

// ---- the save dialog of the exports (replaceable, so that tests answer it)
// Shows a save dialog and returns the chosen file name, empty when cancelled.
using SaveFileDialog = std::function<QString(QWidget *parent, const QString &title, const QString &filter)>;
// The same, also told the path the dialog starts on (its folder and the name it offers).
using SaveFileDialogAt = std::function<QString(QWidget *parent, const QString &title, const QString &filter, const QString &start)>;
// Installs dialog (an empty function restores the QFileDialog one) and returns the previous one.
SaveFileDialogAt setSaveFileDialog(SaveFileDialogAt dialog);

// Installs a dialog for the lifetime of the object and puts the previous one back.
class ScopedSaveFileDialog {
public:
    explicit ScopedSaveFileDialog(SaveFileDialog dialog);
    explicit ScopedSaveFileDialog(SaveFileDialogAt dialog);
    ~ScopedSaveFileDialog();
    ScopedSaveFileDialog(const ScopedSaveFileDialog &) = delete;
    ScopedSaveFileDialog &operator=(const ScopedSaveFileDialog &) = delete;

private:
    SaveFileDialogAt m_previous;
};

// Asks for the name of an Excel file to write (filter "Excel Files(*.xls)"); the chosen name with
// ".xls" appended unless it already ends so, or empty when the dialog was cancelled.
// The dialog opens in the user's documents folder, later in the folder of the last export.
// suggested: the name offered (a report's title), in that folder.
QString AskXlsFileName(QWidget *parent = nullptr, const QString &title = QStringLiteral("导出文件"), const QString &suggested = {});
// The same dialog for any file kind ("打印报表(*.frf)"), suggesting a name; the name as chosen.
QString AskSaveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &suggested = {});
// Tells the user where an export went (the full path of the .xls file).
void ShowExportedFile(const QString &fileName);


class DataGrid;

// What the grid shows, as the spreadsheet export takes it: its dataset and its visible columns in
// display order with their titles, current widths and footer values (one footer row while the
// grid shows its footer, none otherwise).
XlsGridView GridXlsView(const DataGrid &grid);

// Exports the grid as ExportGridToXls does for any grid view: the hint "没有可导出的数据" for an
// empty grid, ".xls" appended when missing, false when the file could not be written.
bool ExportGridToXls(const DataGrid &grid, const QString &fileName);

// The grid as an export source, for routines that take any XlsGridSource.
class DataGridXlsSource : public XlsGridSource {
public:
    explicit DataGridXlsSource(const DataGrid &grid) : m_grid(grid) {}
    XlsGridView xlsView() const override { return GridXlsView(m_grid); }

private:
    const DataGrid &m_grid;
};

} // namespace tavro
