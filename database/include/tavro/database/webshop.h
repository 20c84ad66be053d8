#pragma once

#include "tavro/platform/connection.h"

namespace tavro::db {

// The download's work tables, temporary tables of the connection (so two workstations never mix
// their rows): B2CTempOrder (order lines, then delivery lines) and CC (the shop's goods). Created
// when missing; their rows are the caller's.
void ensureWebShopWorkTables(Connection &conn);

// Registers P_B2CDownOrder, P_B2CDownCKXS and P_B2CAutoCreateGoods; called by init(). Each takes
// the rows of its work table, creates only what is not yet taken over (by the shop's identifier),
// and refuses, naming the row, a line whose goods, colour or size the account set does not have.
void registerWebShopProcedures();

} // namespace tavro::db
