#pragma once

#include "tavro/documents/session.h"

#include <QString>
#include <functional>

namespace tavro::bench {

// How large a generated account set is.
struct GenerationSize {
    int goods = 200;          // goods G000001.., each kept in colours x sizes
    int colors = 2;
    int sizes = 3;
    int stores = 2;
    int suppliers = 10;
    int orders = 20;          // purchase orders, approved in turn in each settlement mode
    int linesPerOrder = 10;
};

// Master data: goods, colours, sizes, stores, suppliers and settlement accounts, one prepared
// statement per table. Keys are texts with leading zeros.
void generateMasterData(Connection &c, const GenerationSize &size);

// A saved purchase order of `lines` goods from goods number firstGoods on, each line spread over
// colors x sizes cells of 1 to 3 pieces; returns its number.
QString generatePurchaseOrder(const documents::Session &s, int mode, int firstGoods, int lines, int colors, int sizes,
                              int supplier = 1, int store = 1);

// Master data, then size.orders purchase orders saved and approved through the document engine,
// the settlement modes taken in turn (none, goods, prepayment, goods and payment).
void generateAccountSet(const documents::Session &s, const GenerationSize &size);

// Approved purchase orders on the master data an account set already holds (the demo set):
// `orders` orders of up to `lines` active goods each, over its suppliers and stores in turn and
// its first settlement account, the settlement modes taken in turn, goods in colours and sizes
// spread over the first colours and sizes of their groups; saved and approved through the
// document engine, so receipts, payments, stock and balances follow. Returns their numbers.
// afterEach runs after each order's approval.
QStringList generateOrdersOnExistingData(const documents::Session &s, int orders, int lines, const std::function<void()> &afterEach = {});

// Text keys of the generated rows.
QString goodsNo(int i);
QString colorNo(int i);
QString sizeNo(int i);
QString storeNo(int i);
QString supplierNo(int i);
QString accountNo(int i);

// A session on c with sequential numbers of the bill counters (no login state needed).
documents::Session generatorSession(Connection &c);

} // namespace tavro::bench
