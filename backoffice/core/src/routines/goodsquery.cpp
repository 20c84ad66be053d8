/*
 * Answers price, stock and goods-flag questions for callers that hold no connection: each function
 * passes its arguments unchanged to the overload that takes one, with the shared connection of
 * DMFM() in front.
 */
#include "tavro/core/goodsquery.h"

#include "tavro/core/dmfm.h"

namespace tavro::core {

double GetGoodsPrice(const QString &partnerNo, const QString &goodsNo, int mode)
{
    return GetGoodsPrice(DMFM().PADOConnetion1, partnerNo, goodsNo, mode);
}

double GetStockQty(const QString &storeNo, const QString &goodsNo)
{
    return GetStockQty(DMFM().PADOConnetion1, storeNo, goodsNo);
}

double GetStockQtyColorSize(const QString &storeNo, const QString &goodsNo, const QString &colorNo, const QString &sizeNo)
{
    return GetStockQtyColorSize(DMFM().PADOConnetion1, storeNo, goodsNo, colorNo, sizeNo);
}

bool GoodsHasFlag(const QString &goodsNo, int kind)
{
    return GoodsHasFlag(DMFM().PADOConnetion1, goodsNo, kind);
}

} // namespace tavro::core
