#pragma once

// The till's template prints through the shared report engine: the receipt (SysFile/QTPrint.frf)
// and the reprint of a sale (SysFile/QTSalePrint.frf), with the receipt variables; the designer
// of the same files.

#include "tavro/platform/dataset.h"
#include "tavro/report/engine.h"
#include "tavro/report/template.h"

#include <functional>

class QWidget;

namespace tavro::pos {

// The template of a file of SysFile/, or the layout the till ships when the shop has none yet.
report::ReportTemplate LoadTillTemplate(const QString &file);

// Where a rendered template goes: the default printer unless replaced (tests write PDF files).
using TillPrinter = std::function<void(const report::RenderedReport &)>;
TillPrinter setTillPrinter(TillPrinter printer);

// Prints the template once without preview over the sale (header "Master", lines "Detail"): to
// the receipt printer's port ([HardWareSet] PrintPort) as its dots when one is set, else to the
// system printer. False after an error box.
bool PrintTillTemplate(const QString &file, const Dataset &header, const Dataset &lines);
// Opens the designer on the template; "保存" writes the file.
void DesignTillTemplate(const QString &file, const Dataset &header, const Dataset &lines, QWidget *parent);

// The QR payment's code receipt: shop, order number, amount due and the code the pay page shows,
// printed once like the template receipts. False after an error box.
bool PrintPayCodeReceipt(const QByteArray &code, const QString &orderNo, const QString &amount);

// The pages for a receipt printer on a port (ESC/POS): each page as one raster image `dots` wide
// (576 for 80 mm paper, 384 for 58 mm), its blank foot left out, then three line feeds.
QByteArray ReceiptRasterBytes(const report::RenderedReport &r, int dots);

// Lets the receipt routine print the template receipt (PrintModel "1").
void installTemplateReceipts();

} // namespace tavro::pos
