#pragma once

// The customer receipt: the till's own plain-text layout of 40 or 30 characters a line written
// to the printer's port, or the shop's template through a renderer the window layer installs.

#include "tavro/platform/dataset.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavro::pos {

// What the text receipt shows besides the sale: [Options] texts and switches, the till's and the
// sale's names.
struct ReceiptInfo {
    QString header, headerExplain, footer, footerExplain, printContent;
    bool printDiscount = false, printCardNo = false, printOrderNo = false, printDisAmount = false, printEmployee = false;
    QString cashierName, employeeName, cardHolder, cardCode;
};
// From QTSet.ini [Options] and the current till and sale values.
ReceiptInfo CurrentReceiptInfo();

// The receipt's lines for width 40 or 30.
QStringList TextReceiptLines(int width, const Dataset &header, const Dataset &lines, const ReceiptInfo &info);
// Writes lines with CR LF in the printer's code page to a port (a device name or a file path;
// created or replaced). False after failure + "原因：" and the device's error.
bool WriteTextLines(const QString &port, const QStringList &lines, const QString &failure);
// Writes them with CR LF to the port (a device name or a file path; created or replaced). False
// after a message when the port cannot be written.
bool WriteTextReceipt(const QString &port, int width, const Dataset &header, const Dataset &lines);
bool PrintTextReceipt(const Dataset &header, const Dataset &lines);
// The same for an earlier sale: its cashier, assistant and card as the sale's header row names
// them (CashierName, EmployeeName, CardCode), the shop's texts as they are now.
bool PrintTextReceiptOfSale(const Dataset &header, const Dataset &lines);

// The template variables of the till's receipts (values already quoted as the templates use them).
QMap<QString, QString> ReceiptVariables();

// Renders the receipt template (the file SysFile/QTPrint.frf); the window layer installs it.
using TemplateReceiptPrinter = std::function<bool(const QString &templateFile, const Dataset &header, const Dataset &lines)>;
TemplateReceiptPrinter setTemplateReceiptPrinter(TemplateReceiptPrinter printer);

// By [HardWareSet] HavePrinter and PrintModel; false when nothing was printed.
bool PrintReceipt(const Dataset &header, const Dataset &lines);

} // namespace tavro::pos
