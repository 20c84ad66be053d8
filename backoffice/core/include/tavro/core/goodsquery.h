#pragma once

#include "tavro/platform/connection.h"
#include "tavro/services/goodsquery.h"

#include <QString>

namespace tavro::core {

// ---- goods price and stock lookups of the services library (tavro/services/goodsquery.h); the
// overloads without a connection run on the shared connection.

using services::GetGoodsPrice;
using services::GetStockQty;
using services::GetStockQtyColorSize;
using services::GoodsHasFlag;

double GetGoodsPrice(const QString &partnerNo, const QString &goodsNo, int mode);
double GetStockQty(const QString &storeNo, const QString &goodsNo);
double GetStockQtyColorSize(const QString &storeNo, const QString &goodsNo, const QString &colorNo, const QString &sizeNo);
bool GoodsHasFlag(const QString &goodsNo, int kind);

} // namespace tavro::core
