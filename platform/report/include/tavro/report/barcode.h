#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace tavro::report {

// Barcode kind names a template may use: "Code128", "EAN13", "QR", "Code39", "EAN8", "UPCA",
// "ITF14", "Code93", "DataMatrix", "PDF417".
QStringList barcodeKinds();
bool isBarcodeKind(const QString &name);

// Draws the symbol of data into rect (black on transparent), with its human-readable text when
// showText. Data a symbology cannot encode draws a crossed frame and the data, and returns false
// with the reason in *error.
bool paintBarcode(QPainter &painter, const QRectF &rect, const QString &kind, const QString &data,
                  bool showText, QString *error = nullptr);

} // namespace tavro::report
