#pragma once

// Reading Excel 97 workbooks (.xls) for imports, through freexl. Only the cell values are read;
// formulas come back as their cached values.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavro {

// One worksheet: its name and its cells by row and column. A cell is a QString, a qint64 or a
// double; an empty cell is a null QVariant. Rows are as long as the sheet is wide.
struct XlsTable {
    QString sheetName;
    QList<QVariantList> rows;
};

// The worksheet names of a workbook, in order. Throws DbError when the file is not a readable
// Excel 97 workbook.
QStringList XlsSheetNames(const QString &path);

// One worksheet by its position (0 is the first). Throws DbError when the file is not readable
// or has no such sheet.
XlsTable ReadXlsSheet(const QString &path, int index = 0);

// A cell as the text a user typed: numbers without exponent or trailing zeros ("690002", "1.5").
QString XlsCellText(const QVariant &cell);

} // namespace tavro
