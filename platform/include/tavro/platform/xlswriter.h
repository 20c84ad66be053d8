#pragma once

#include "tavro/platform/usererror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

namespace tavro {
class Dataset;
}

namespace tavro {

// A workbook could not be written: the file cannot be replaced, created or written (a locked
// file, a missing folder, a full disk), or the rows do not fit one worksheet. text() is the
// message for the user.
class XlsFileError : public UserError {
public:
    explicit XlsFileError(const QString &text) : UserError(text) {}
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
    int decimals = -1;      // at least 0: a fractional figure, footers too, holds what the grid shows,
                            // rounded to these places (roundedNumberText); below 0: as stored
};

// What a grid shows: its dataset and its visible columns in display order.
struct XlsGridView {
    Dataset *dataset = nullptr;
    QList<XlsGridColumn> columns;
    bool skipBlankRows = false;   // rows with every column empty are left out (a document's padding lines)
};

// Implemented by the grid widget, so that the forms pass the grid itself.
class XlsGridSource {
public:
    virtual ~XlsGridSource() = default;
    virtual XlsGridView xlsView() const = 0;
};

// Writes a grid view: a title row of captions, every visible row of the dataset by the columns
// and the footer rows, with the column widths. An existing file is replaced. Throws XlsFileError
// (also when the rows do not fit one worksheet); a failed write leaves no partial file behind.
void WriteGridXls(const XlsGridView &grid, const QString &fileName);

} // namespace tavro
