#pragma once

#include "tavro/documents/session.h"

#include <QStringList>
#include <functional>

namespace tavro::bench {

// What the sales generator made: approved sales orders (settlement modes in turn), warehouse
// deliveries taken over from the orders without settlement (every other one settled with money
// at approval), a return-in of one piece of every unpaid delivery, a delivery charge the business
// paid for each client served and a customer receipt settling half of every unpaid delivery with
// the returned piece set off against it.
struct GeneratedSales {
    QStringList orders, deliveries, returnIns, expenses, receipts;
};

// Approved sales documents on the master data and stock an account set already holds (the demo
// set after its purchase orders): `orders` orders of up to `lines` goods in stock, each cell one
// piece, for the clients and stores in turn; saved and approved through the document engine, so
// stock, receivables, receipts and accounts follow. Nothing is made without clients or stock.
// afterEach runs after each order with the documents made from it.
GeneratedSales generateSalesOnExistingData(const documents::Session &s, int orders, int lines, const std::function<void()> &afterEach = {});

} // namespace tavro::bench
