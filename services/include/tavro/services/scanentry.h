#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavro::services {

// ---- barcode scanning: the trimming rule, the SKU lookup and the two text files the quick-scan
// list writes and reads. No widgets; the document windows and the till share them.

// The code a scanner sent: blanks at both ends removed, then firstLen characters dropped at the
// front and lastLen at the end (characters, not bytes). A text no longer than the two together
// gives an empty code.
QString TrimScanCode(const QString &scanned, int firstLen, int lastLen);

// The SKU barcode row of a code with every column of its goods and the variant as SkuColorNo,
// SkuSizeNo and ClothBarCode (plus ColorName and SizeName); empty when no SKU barcode of a goods
// in use carries it (a stopped goods counts as not found). Explicit barcodes come before composed
// ones.
Dataset LookupScanBarcode(Connection &conn, const QString &code);

// A quantity text as a number: an empty text is 0; a text that is no number, not finite or beyond
// kMaxFigure (figures.h) raises UserError "第<line>行数量“<text>”不是有效的数字！" (line 0: without the line).
double ParseLineQuantity(const QString &text, int line);

// One row of the quick-scan list (the scan file's six fields in this order).
struct ScanListRow {
    QString barCode, goodsCode, goodsName, colorName, sizeName;
    double quantity = 0;
};
// A barcode with its quantity: the list's totals, a stocktaking-file line.
struct ScanTotal {
    QString barCode;
    double quantity = 0;
    int fileLine = 0;   // 1-based line of the file it came from; 0 when not from a file
};

// The scan file: one line per row, the six fields separated by "," and ended by CR LF.
QString FormatScanFile(const QList<ScanListRow> &rows);
// Every line is read before any is used: the first five fields are the texts between the commas,
// the sixth everything after the fifth comma. A line with fewer fields or a bad quantity refuses
// the whole file (UserError naming the line). Empty lines are skipped.
QList<ScanListRow> ParseScanFile(const QString &text);

// The totals per barcode, in the order the barcodes were first scanned.
QList<ScanTotal> TotalScanRows(const QList<ScanListRow> &rows);
// The stocktaking file: "barcode,quantity" per line, CR LF.
QString FormatStockTakeFile(const QList<ScanTotal> &totals);
// The barcode is the text before the first comma, the quantity all of the text after it; a line
// with nothing after its comma (or without one) is skipped. A bad quantity refuses the whole file.
QList<ScanTotal> ParseStockTakeFile(const QString &text);

// Text files of scanners and older programs come in the Chinese code page: written as GB18030;
// read by their byte-order mark, else as UTF-8 when they are valid UTF-8, else as GB18030.
QByteArray EncodeScanText(const QString &text);
QString DecodeScanText(const QByteArray &bytes);
// A whole text file decoded so; DbError with the system's reason when it cannot be read.
QString ReadScanTextFile(const QString &path);

} // namespace tavro::services
