#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/xlsreader.h"

#include <QList>
#include <QString>
#include <functional>

namespace tavro::services {

// ---- goods lines from a spreadsheet: the sheet's rows are read and checked in memory, then every
// colour, size, goods, colour and size group and SKU barcode the sheet names but the account set
// lacks is created in one transaction, so a sheet with a bad row changes nothing.

// The two layouts of the first sheet (first row: the headings).
enum class ImportLayout {
    List,          // one row per goods, colour and size: "商品编号", "商品名称", "基本单位", "参考进价",
                   // "参考销价", "颜色", "尺码", "数量"
    SizeColumns,   // one row per goods and colour: the first six headings, then one quantity column per
                   // size, headed "尺码" + one separator + the size name, or "通用码"
};

// One goods, colour and size of the sheet.
struct ImportRow {
    int sheetRow = 0;   // the row as Excel numbers it (the headings are row 1)
    QString goodsCode, goodsName, baseUnit, model, colorName, sizeName;
    double bRefPrice = 0, sRefPrice = 0, quantity = 0;
};

// The rows of the sheet, "合计" rows and empty rows left out. A missing heading, a number that is
// none or a quantity out of range raises UserError naming the heading or the row.
QList<ImportRow> ReadImportSheet(const XlsTable &sheet, ImportLayout layout);

// The checks before anything is created: goods codes given with different names, units or prices,
// and rows without code, name, colour or size. Empty when the rows pass; else the message to show.
QString CheckImportRows(const QList<ImportRow> &rows);

// Creates what the rows name and the account set lacks (new colours "C" + key and sizes "S" + key,
// goods with their colour and size groups, missing members of existing goods' groups, the goods'
// composed SKU barcodes) in one transaction of its own, and returns the lines to enter: one row per
// SKU with a non-zero total quantity, in sheet order, with ClothBarCode, Quantity, ColorNo, SizeNo
// and every column of the goods. A row that still has no barcode (a stopped goods) refuses the whole
// import. progress(done, total) follows the goods.
Dataset ApplyImportedRows(Connection &conn, const QString &organCode, const QList<ImportRow> &rows,
                          const std::function<void(int, int)> &progress = {});

} // namespace tavro::services
