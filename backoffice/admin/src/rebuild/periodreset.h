#pragma once

// Starting an account set over (system rebuild) and carrying one into a new period (year-end
// carry-forward), without widgets. Both walk the table registry XTTables from level 8 down to -3
// and put the kept data back into a consistent starting state; each is all-or-nothing.

#include "tavro/database/accountdb.h"
#include "tavro/platform/connection.h"
#include "tavro/services/numbering.h"

#include <QString>

namespace tavro::admin {

struct RebuildOptions {
    bool keepBase = false;      // base-data tables (TType 1) stay
    bool keepOpening = false;   // with keepBase: opening balances and opening stock stay and are re-posted
    bool keepUsers = false;     // operators and their rights stay
    int accountNo = 0;          // registry row whose organisation code is cleared without keepBase
};

// The system rebuild, in one transaction of conn (on the account set): the registry walk, then
// balances and stock from the opening data (keepBase) or the default rows (not keepBase), and
// the default administrator (not keepUsers). Refused inside a caller's transaction. progress
// may cancel (DbError "系统重建已取消！"); any failure leaves the set as it was.
void RebuildAccount(Connection &conn, const RebuildOptions &options, const db::Progress &progress = {});

// Where the seed rows of the customer-relations lookups come from (an SQLite file holding the
// lookup tables); empty: Data/Tavr.MDB of the program home, or where that is missing the default
// set's backup the program ships (core::DemoBackupPath()). Tests point it elsewhere.
void setSeedDatabaseFile(const QString &file);

// Stock and cost prices from the approved opening-stock documents, added to the (emptied) stock
// rows; the cost price of goods is the quantity-weighted price of their opening lines.
void RebuildStockFromOpening(Connection &conn);

struct CarryForwardTarget {
    QString accountName;   // registered name of the new set
    QString dbName;        // its database
};

// The year-end carry-forward: the current set's system and base tables and its stock are copied,
// in one consistent read, into a new set built under target.dbName, where the closing stock of each store becomes one approved opening-stock
// document, the business tables are emptied, running totals reset and balances carried into the
// opening columns; then the new set is registered (with the current set's options) and becomes
// the current period. The current set is only read. A failure, or the program ending at any
// point, leaves no registered new set behind (an unfinished one is replaced by the next run).
// Leaves conn on the new set on success, on currentDb otherwise.
void CarryForwardAccount(Connection &conn, const QString &currentDb, const CarryForwardTarget &target, const QString &operatorName,
                         const services::BillNumbering &numbering, const db::Progress &progress = {});

} // namespace tavro::admin
