#pragma once

#include "tavro/platform/connection.h"

#include <gtest/gtest.h>
#include <QString>
#include <vector>

namespace tavro::test {

// Reads the account set on connection and returns every broken invariant of its books, each in
// plain words naming the table, the key and the two figures that disagree (empty: the books
// balance). A table the check needs and cannot find is a fault too.
// - stock of each goods x store equals the sum of its colour x size cells, both ways (goods kept
//   without colours and sizes hold their generic cell);
// - every stock row carries its goods' one cost (JBGoods.CostPrice) and is valued at it;
// - stock of each goods x store and of each cell equals the opening stock plus the approved
//   movements (warehouse, production and web-shop documents, kits, till sales taken at once);
// - each document's header totals equal its lines, every amount the header shows (the count
//   entry's and the opening stock's Amount too, the figure their lists show);
// - a till sale's RealAmount is its Amount less AdjustAmount, and its cash, card, bank-card,
//   voucher and WeChat parts add up to it;
// - a collation line's Amount = NowCollated + Adjust; a standing approved payment's line names an
//   approved document of the payment's partner that is neither a red copy nor reversed;
// - each order and return line's fulfilled quantities (InStoreQty, OutStoreQty, their colour x
//   size cells, ReturnQty) equal the sum over the approved warehouse documents taken from it, and
//   never exceed what was ordered (returned: never more than delivered);
// - each processing-order material line's taken quantity equals its approved takes less returns
//   and is never below zero, no workshop got back by lines naming no order more of a goods than
//   it took by such lines, and an approved stock-in names only approved processing orders; a
//   plan's ManuQuantity is the approved processing orders cut from it, a processing order's
//   InStoreQty the approved stock-ins naming it;
// - each supplier's payable and client's receivable equal the opening balance plus the approved
//   documents, and their advances equal the approved prepayments less what settlements drew (the
//   web-shop documents move no receivable: the shop's orders come down paid);
// - each settlement account's balance equals its opening plus its movements;
// - each stored-value card holds what it was issued with plus its top-ups less the sales paid with
//   it, and no card money is booked to a card that does not exist.
// - every goods' cost lies within the reach of the prices it was bought, opened, made and
//   adjusted at: never a cost divided by a stock or a sum of quantities that is zero at the
//   quantity precision.
// - every stored sum of quantities (stock and its cells, lost, fulfilled, returned, taken and
//   produced quantities) lies on the quantity grid;
// - no approved order or return fulfilled to the quantity grid on every line is left open.
std::vector<QString> booksBalanceFaults(Connection &connection);

} // namespace tavro::test

// Adds a test failure for each broken invariant of the account set on connection.
#define EXPECT_BOOKS_BALANCE(connection)                                                             \
    do {                                                                                             \
        const std::vector<QString> tavroBooksFaults_ = ::tavro::test::booksBalanceFaults(connection); \
        for (const QString &tavroBooksFault_ : tavroBooksFaults_)                                    \
            ADD_FAILURE() << "books out of balance: " << tavroBooksFault_.toStdString();             \
    } while (0)
