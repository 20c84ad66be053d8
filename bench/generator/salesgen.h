#pragma once

#include "tavro/documents/session.h"

#include <QStringList>

namespace tavro::bench {

// What the sales generator made: approved sales orders (settlement modes in turn), warehouse
// deliveries taken over from the orders without settlement (every other one settled with money
// at approval), return-ins of part of some deliveries, a delivery charge the business paid for
// each client served and a customer receipt settling half of every unpaid delivery.
struct GeneratedSales {
    QStringList orders, deliveries, returnIns, expenses, receipts;
};

// Approved sales documents on the master data and stock an account set already holds (the demo
// set after its purchase orders): `orders` orders of up to `lines` goods in stock, each cell one
// piece, for the clients and stores in turn; saved and approved through the document engine, so
// stock, receivables, receipts and accounts follow. Nothing is made without clients or stock.
GeneratedSales generateSalesOnExistingData(const documents::Session &s, int orders, int lines);

} // namespace tavro::bench
