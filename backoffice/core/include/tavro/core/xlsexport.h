#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>

class QWidget;

namespace tavro {
class Dataset;
}

namespace tavro::core {

// A workbook could not be written: the file cannot be replaced, created or written (a locked
// file, a missing folder, a full disk), or the rows do not fit one worksheet. text() is the
// message for the user.
class XlsFileError : public std::runtime_error {
public:
    explicit XlsFileError(const QString &text);
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Text in the Chinese ANSI code page (GBK), the encoding of sheet texts and of the pinyin
// converter's input. Characters GBK cannot represent become "?", as the Windows conversion does.
QByteArray ToGbk(const QString &text);

// Writes dataset as a one-sheet workbook in the compact BIFF form: a start record, one cell
// record per field and row (visible rows, row-major), an end record; Excel applies its defaults to
// everything else. Integer fields become RK cells (NUMBER cells outside the RK range), floating
// fields NUMBER cells, all others LABEL cells with the field's text in GBK; a null value is an
// empty LABEL. With header, row 0 holds the display labels (displayLabels by field position, the
// field name where no label is given) and the data starts at row 1. An existing file is replaced.
// The dataset's controls are detached while it is walked, and its current row is put back.
// Throws XlsFileError; a failed export leaves no partial file behind.
void ExportDatasetToXls(const QString &fileName, bool header, Dataset &dataset,
                        const QStringList &displayLabels = {});

// One visible column of a grid as the export needs it.
struct XlsGridColumn {
    QString fieldName;
    QString caption;        // the title cell; the field name when empty
    int width = 0;          // the column's width in pixels; 0 leaves Excel's default width
    QVariantList footers;   // the column's footer cells, one per footer row (null: empty cell)
    QString mask;           // not empty: every cell, footers too, holds this text (a masked price)
};

// What a grid shows: its dataset and its visible columns in display order.
struct XlsGridView {
    Dataset *dataset = nullptr;
    QList<XlsGridColumn> columns;
};

// Implemented by the grid widget, so that the forms pass the grid itself.
class XlsGridSource {
public:
    virtual ~XlsGridSource() = default;
    virtual XlsGridView xlsView() const = 0;
};

// Exports a grid: a title row of captions, every row of the dataset by the visible columns and
// the footer rows, with the column widths. An empty (or missing) dataset gives the hint
// "没有可导出的数据" and false; a name not ending in ".xls" (any letter case) gets ".xls"
// appended. Answers true, or false when the file could not be written (no message).
bool ExportGridToXls(const XlsGridView &grid, const QString &fileName);
bool ExportGridToXls(const XlsGridSource &grid, const QString &fileName);

// ---- the save dialog of the exports (replaceable, so that tests answer it)
// Shows a save dialog and returns the chosen file name, empty when cancelled.
using SaveFileDialog = std::function<QString(QWidget *parent, const QString &title, const QString &filter)>;
// Installs dialog (an empty function restores the QFileDialog one) and returns the previous one.
SaveFileDialog setSaveFileDialog(SaveFileDialog dialog);

// Installs a dialog for the lifetime of the object and puts the previous one back.
class ScopedSaveFileDialog {
public:
    explicit ScopedSaveFileDialog(SaveFileDialog dialog);
    ~ScopedSaveFileDialog();
    ScopedSaveFileDialog(const ScopedSaveFileDialog &) = delete;
    ScopedSaveFileDialog &operator=(const ScopedSaveFileDialog &) = delete;

private:
    SaveFileDialog m_previous;
};

// Asks for the name of an Excel file to write (filter "Excel Files(*.xls)"); the chosen name with
// ".xls" appended unless it already ends so, or empty when the dialog was cancelled.
// The dialog opens in the user's documents folder, later in the folder of the last export.
QString AskXlsFileName(QWidget *parent = nullptr, const QString &title = QStringLiteral("导出文件"));
// Tells the user where an export went (the full path of the .xls file).
void ShowExportedFile(const QString &fileName);

} // namespace tavro::core
