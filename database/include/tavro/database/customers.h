#pragma once

namespace tavro::db {

// Registers the customer-relations procedures of the account database (P_MoveShareClient);
// called by init().
void registerCustomerProcedures();

} // namespace tavro::db
