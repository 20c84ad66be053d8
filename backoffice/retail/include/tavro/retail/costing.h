#pragma once

#include "tavro/platform/connection.h"

#include <functional>

namespace tavro::retail {

// Every goods' cost price afresh: the weighted average over all purchase receipt and return lines
// (returns negative) and opening-stock lines, 0 when the quantities sum to 0, written to its stock
// rows (with their value) and the goods; goods without any such line keep their cost price. Then
// the sales are re-costed (services::RecostSales). One transaction; progress 0..100.
void RecomputeCostPrices(Connection &conn, const std::function<void(int)> &progress = {});

} // namespace tavro::retail
