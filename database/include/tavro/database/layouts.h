#pragma once

// What users lay out themselves: the column settings of a module's grids (XTSqlField) and their
// own print templates (XTReport rows with IsDefault 0). Every statement is bound; errors reach
// the caller as DbError.

#include "tavro/platform/connection.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavro::db {

// ---- column settings (XTSqlField)

// What a figure is, which fixes the places it is shown at.
enum class FigureKind { Other, Money, Rate, Points, Price, Quantity };
// The display format of a kind: money, percentages (discounts, rates) and card points at most 2
// decimals, prices and quantities at most 3, trailing zeros dropped; empty for anything else
// (codes, counts, texts). Its digits round as written, halves away from zero (roundedNumberText).
QString figurePicture(FigureKind kind);
// The kind of a field, told by its name (the settings rows carry no decimals).
FigureKind figureKind(const QString &fieldName);
// Display format of a figure by its kind, told by the field's name: what a grid's cell and footer
// show and its print prints; values and what an editor offers keep every digit.
QString figureFormat(const QString &fieldName);
// A card's points as a person reads them, wherever no grid shows them (labels, receipts): two
// places, their decimal digits rounded half away from zero, trailing zeros dropped, as
// figureFormat's points format shows them in a grid. The stored figure is not changed.
QString pointsText(double points);

// What a user may change of one column; serialNo and fieldName as read find the row again.
struct ClientColumn {
    int serialNo = 0;     // SerialNo
    QString fieldName;    // SqFieldName
    QString caption;      // CClientName
    int width = 0;        // ClientWidth
    bool visible = true;  // ClientVisibleFlag
};
// Writes caption, width and visibility of the columns and puts them into the order given: they
// take the SerialNo places they held between them, so fixed columns and columns not in the list
// keep theirs. A column whose row no longer has its SerialNo and field name (changed meanwhile)
// is left alone. One transaction (a savepoint inside the caller's); nothing is written on error.
void saveClientColumns(Connection &conn, const QString &dataNo, const QList<ClientColumn> &columns);

// One column as a grid shows it: the SerialNo of its row and its width.
struct ShownColumn {
    int serialNo = 0;
    int width = 0;
};
// A grid's column order and widths: the rows of the shown columns, in the order given, become
// SerialNo 1, 2, ... with their widths as ClientWidth; every other value of a row is kept. Rows no
// shown column names (or named twice) keep their values and follow in their old order, so no row
// is lost. One transaction; false when the module has no rows.
bool saveColumnOrder(Connection &conn, const QString &dataNo, const QList<ShownColumn> &shown);

// ---- the users' print templates (XTReport)

// Adds a template of the module (never a default); returns its ReportNo.
int addUserTemplate(Connection &conn, const QString &moduleNo, const QString &name, const QByteArray &report);
// Rewrites a user's template; a default stays as shipped.
void updateUserTemplate(Connection &conn, int reportNo, const QString &moduleNo, const QString &name, const QByteArray &report);
// Renames or deletes a user's template; a default stays as shipped.
void renameUserTemplate(Connection &conn, int reportNo, const QString &name);
void deleteUserTemplate(Connection &conn, int reportNo);

} // namespace tavro::db
