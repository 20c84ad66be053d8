#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QString>

namespace tavro::db {

// How a till's goods search reads a typed or scanned text: the scanner's prefix and suffix
// lengths (cut before the colour-and-size barcode is compared) and whether a partial match also
// looks at the pinyin code.
struct TillGoodsSearch {
    int firstLen = 0;
    int lastLen = 0;
    bool pinyin = false;
};

// The goods rows a till's text finds, first search with a row wins: colour-and-size barcode
// ("主条码", colour and size fixed), goods barcode ("条码"), code ("代码"), exact name ("名称"),
// else the partial match ("模糊", possibly empty). Stopped goods are never found. The same search
// serves the account database's P_QTSelectGoods and the till's own file offline.
Dataset selectTillGoods(Connection &conn, const QString &text, const TillGoodsSearch &how);

// The goods of one promotion scheme in the goods-row shape ("代码" rows).
Dataset selectPromotionGoods(Connection &conn, const QString &cxOrderNo);

// Registers the tills' procedures of the account database (P_QTSelectGoods, P_QTDaySale_Total);
// called by init().
void registerTillProcedures();

} // namespace tavro::db
