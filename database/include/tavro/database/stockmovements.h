#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavro::db {

// How one kind of document moves stock when it is approved: its header, lines and colour x size
// cells, the header's store column, the sign of its lines (an SQL expression over the header h:
// 1 into the store, -1 out of it, 0 nothing) and which headers moved (a condition over h).
struct StockMovement {
    QString header, lines, cs;
    QString store;
    QString sign;
    QString where;
};

// Every movement of stock the document kinds book through their lines, the one list: the books
// check explains each goods' stock by it (with the kits themselves and the till's sales taken at
// once, which no document's lines carry), and the upgrade's cost mend finds in it what brought a
// goods' stock in. A kind whose approval moves stock without a row here leaves that stock
// unexplained, which the books check after every posting test and random-sequence step names.
const QList<StockMovement> &stockMovements();

// The lines that bound a goods' cost, approved or not, as rows (GoodsNo, P, Q): those that form a
// cost at their price P (purchase receipts and return-outs, opening stock, production stock-ins,
// kits, cost adjustments) and those of every other kind that brings stock in (P 0: the stock an
// average spreads a cost over), with the quantity Q each moved.
QString costReachLinesSql();
// The tables those lines come from.
QStringList costReachTables();
// Per goods of those lines: GoodsNo, P (the largest price) and Q (the quantity moved, all told).
QString costReachPricesSql();
// The reach of a goods' cost over a row p of costReachPricesSql: a sound moving average divides
// by a stock of at least one quantity step, so it stays within the largest price (at least 1)
// times the quantity moved (at least 1) over that step.
QString costReachSql(const QString &p);

} // namespace tavro::db
