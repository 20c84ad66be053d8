#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QString>
#include <optional>

namespace tavro::services {

// Which side of trade a document is on: purchases from suppliers or sales to clients. It picks the
// price policy and the unit reference prices of its lines.
enum class TradeSide { None, Purchase, Sale };

// The account set's price options (read at login); passed in so that the rules read no global
// state.
struct PriceOptions {
    int buyPriceType = 0;   // BuyPriceType: 0 reference, 1 last, 2 supplier level, else cost x CPriceX
    int salePriceType = 0;  // SGetPriceType: 0 and 4 reference, 1 last, 2 client level, else cost x CPriceY
    int accountNo = 0;      // the account set whose CPriceX / CPriceY multiply the cost price
};

// ---- the price policy. goods is the current row of a dataset over JBGoods; a column the row
// lacks reads as 0. Queries bind their values; an empty result is 0.

// The price of the partner's latest warehouse document with the goods (receipts for purchases,
// deliveries for sales; the highest number among those of that day, approved or not); 0 when none.
double LastPartnerPrice(Connection &conn, TradeSide side, const QString &partnerNo, const QString &goodsNo);
// The goods' price of the partner's price level (BPriceLevel<n> / SPriceLevel<n>); 0 without a
// level. With sale policy 4 the sale levels hold discount percentages.
double PartnerLevelPrice(Connection &conn, TradeSide side, const Dataset &goods, const QString &partnerNo);
// The cost mark-up of the account set for the side (CPriceX / CPriceY), 1 when empty or missing.
double CostMarkup(Connection &conn, TradeSide side, int accountNo);
// The list price of a new line on the side by the account set's policy; 0 for TradeSide::None.
double PolicyPrice(Connection &conn, TradeSide side, const PriceOptions &options, const Dataset &goods, const QString &partnerNo);
// The discount a sale line takes from the client's level under sale policy 4 (percent; 0 = none).
double ClientLevelDiscount(Connection &conn, const PriceOptions &options, const Dataset &goods, const QString &clientNo);

// The reference price of one small or big unit of the goods on the side (SUBRefPRice,
// SUSRefPrice, BUBRefPRice, BUSRefPrice). None for the base unit, for TradeSide::None, for a unit
// the goods do not have, and where the goods has no such price (0 or empty): no window writes
// these columns, so 0 means "not set", not "free".
std::optional<double> UnitReferencePrice(TradeSide side, const Dataset &goods, const QString &unit);

} // namespace tavro::services
