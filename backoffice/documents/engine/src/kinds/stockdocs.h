#pragma once

#include "kindsupport.h"
#include "tavro/documents/stockkinds.h"

namespace tavro::documents::stock {

// What a warehouse document's kind is made of: its names and the fields its red copy negates.
struct StockDoc {
    QString moduleNo, caption, formClass, pickerClass, pickerSql, pickerDetailSql;
    QString table;                          // header table; lines and colour x size rows by suffix
    QString mainSql, detailSql, detailCsSql;
    QStringList footer;
    QList<QPair<QString, QString>> sums;    // header <- line totals written at save
    QStringList negHeader, negLines;
};

// The names of a warehouse document by the usual pattern: module SQL keys "SQL" + table (+ Detail,
// DetailCS), cost totals, cost fields negated in the red copy.
StockDoc describe(const char *table, const char *moduleNo, const char *caption, const char *formClass, const char *pickerClass,
                  const char *pickerSql, const char *pickerDetailSql);

// A kind over the stock document routines: tables, keys, counter (the header table), store,
// department and salesman checked to exist, stamps left to P_UpdateCKStock.
DocumentKind makeStockKind(const StockDoc &doc);

using kinds::isBlank;
using kinds::refuse;
QString headerText(const Document &d, const QString &field);

// The checks every stock document makes, in order: number (unless not required), date, the
// store (its text; empty: no store test); and the one that comes last, that lines are left.
Invalid validatePlain(const Document &d, const QString &storeText, bool numberRequired = true);
Invalid noLines(const Document &d);

// The red copy of a stored, approved document under a new number from its counter: header and
// non-blank lines copied with RedFlag 1, RedMan, RedDate (the server day), the memo
// "冲红单据[<no>]" and the listed fields negated, and its colour x size rows negated, so that
// goods and colour x size stock move together. Returns the copy's number.
QString makeRedCopy(const Document &d, const QStringList &negHeader, const QStringList &negLines);

// Posts the stored lines of one document into (sign +1) or out of (-1) a store; refuses with the
// line's negative-stock text when negative stock is not allowed (the action's transaction takes
// the posting back). shapeFromWrites: the caller has just read the lines, the posting reads
// nothing of them first (db::StockPosting).
void postLines(const Session &s, const DocumentKind &kind, const QString &orderNo, const QString &storeNo, int sign, bool updateCost,
               const QString &priceColumn = QStringLiteral("Price"), bool shapeFromWrites = false);

} // namespace tavro::documents::stock
