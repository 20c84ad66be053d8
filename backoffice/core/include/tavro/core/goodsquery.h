#pragma once

#include "tavro/platform/connection.h"

#include <QString>

namespace tavro::core {

// ---- goods price and stock lookups: read-only, one statement each on the shared connection (the
// overloads with a connection serve routines that work on another). Values are bound; database
// errors reach the caller.

// A goods price; 0 when nothing is found. partnerNo (supplier for modes 2 to 4, client for 5 to 7)
// narrows the documents when not empty. Modes: 1 CostPrice, 2 the line price of the latest approved
// purchase receipt, 3 / 4 the highest / lowest line price above 0 over approved purchase receipts,
// 5 to 7 the same over approved sales deliveries, 8 MaxBPrice, 9 MinSPrice. "Latest" is the greatest
// document date; among lines of that date the highest document number and its first line.
double GetGoodsPrice(const QString &partnerNo, const QString &goodsNo, int mode);
double GetGoodsPrice(Connection &conn, const QString &partnerNo, const QString &goodsNo, int mode);

// Sum of CKCurrStore.Quantity for the store and the goods; an empty number does not narrow.
double GetStockQty(const QString &storeNo, const QString &goodsNo);
double GetStockQty(Connection &conn, const QString &storeNo, const QString &goodsNo);

// CKCurrStoreCS quantity of one store, goods, colour and size; 0 when there is no row.
double GetStockQtyColorSize(const QString &storeNo, const QString &goodsNo, const QString &colorNo, const QString &sizeNo);
double GetStockQtyColorSize(Connection &conn, const QString &storeNo, const QString &goodsNo, const QString &colorNo, const QString &sizeNo);

// True when the goods' flag equals 1. Kinds: 1 StopFlag, 2 DiscountFlag, 3 StoreFlag, 4 CombineFlag,
// 5 NewFlag; any other kind is a caller error (DbError).
bool GoodsHasFlag(const QString &goodsNo, int kind);
bool GoodsHasFlag(Connection &conn, const QString &goodsNo, int kind);

} // namespace tavro::core
