#pragma once

#include "tavro/platform/connection.h"

#include <gtest/gtest.h>
#include <QString>
#include <vector>

namespace tavro::test {

// What the books-balance check looks at beyond its defaults.
struct BooksBalanceOptions {
    // A stock row's value is its quantity at its cost price (CKCurrStore.Amount =
    // Quantity x CostPrice), as every stock posting keeps it.
    bool stockValue = true;
};

// Reads the account set on connection and returns every broken invariant of its books, each in
// plain words naming the table, the key and the two figures that disagree (empty: the books
// balance):
// - stock of each goods x store equals the sum of its colour x size cells;
// - each trade, expense, finance and payment document's header totals equal its lines;
// - a collation line's Amount = NowCollated + Adjust;
// - each order and return line's fulfilled quantities (InStoreQty, OutStoreQty, their colour x
//   size cells, ReturnQty) equal the sum over the approved warehouse documents taken from it, and
//   never exceed what was ordered (returned: never more than delivered);
// - each supplier's payable and client's receivable equal the opening balance plus the approved
//   documents, and their advances equal the approved prepayments less what settlements drew;
// - each settlement account's balance equals its opening plus its movements.
std::vector<QString> booksBalanceFaults(Connection &connection, const BooksBalanceOptions &options = {});

} // namespace tavro::test

// Adds a test failure for each broken invariant of the account set on connection.
#define EXPECT_BOOKS_BALANCE(connection)                                                             \
    do {                                                                                             \
        const std::vector<QString> tavroBooksFaults_ = ::tavro::test::booksBalanceFaults(connection); \
        for (const QString &tavroBooksFault_ : tavroBooksFaults_)                                    \
            ADD_FAILURE() << "books out of balance: " << tavroBooksFault_.toStdString();             \
    } while (0)
