#pragma once

#include "tavro/platform/connection.h"

#include <QString>

namespace tavro::services {

// ---- goods price and stock lookups: read-only, one statement each. Values are bound; database
// errors reach the caller.

// A goods price; 0 when nothing is found. partnerNo (supplier for modes 2 to 4, client for 5 to 7)
// narrows the documents when not empty. Modes: 1 CostPrice, 2 the line price of the latest approved
// purchase receipt, 3 / 4 the highest / lowest line price above 0 over approved purchase receipts,
// 5 to 7 the same over approved sales deliveries, 8 MaxBPrice, 9 MinSPrice. "Latest" is the greatest
// document date; among lines of that date the highest document number and its first line.
double GetGoodsPrice(Connection &conn, const QString &partnerNo, const QString &goodsNo, int mode);

// Sum of CKCurrStore.Quantity for the store and the goods; an empty number does not narrow.
double GetStockQty(Connection &conn, const QString &storeNo, const QString &goodsNo);

// CKCurrStoreCS quantity of one store, goods, colour and size; 0 when there is no row.
double GetStockQtyColorSize(Connection &conn, const QString &storeNo, const QString &goodsNo, const QString &colorNo, const QString &sizeNo);

// True when the goods' flag equals 1. Kinds: 1 StopFlag, 2 DiscountFlag, 3 StoreFlag, 4 CombineFlag,
// 5 NewFlag; any other kind is a caller error (DbError).
bool GoodsHasFlag(Connection &conn, const QString &goodsNo, int kind);

// ---- SKU barcodes (JBClothBarCode)

// The variant an SKU barcode leads to.
struct SkuHit {
    QString goodsNo;
    QString colorNo;
    QString sizeNo;
};
// First SKU barcode equal to barCode (explicit rows, those with a BarNo, before composed ones);
// false when none.
bool FindSkuBarcode(Connection &conn, const QString &barCode, SkuHit &hit);

} // namespace tavro::services
