#pragma once

#include "tavro/database/grid.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace tavro::db {

// Decimal places of a stored sum of money (a document's paid and written-off amounts, a card's
// balance and sales, a basket's running sum): the places a payment's amount and its lines are
// kept at and the most a shop's amounts may show. A figure a person typed is kept as typed.
constexpr int kMoneyDecimals = 4;

// 10^kMoneyDecimals: an amount times this is a whole number at the money precision.
constexpr double kMoneyScale = grid::Scale(kMoneyDecimals);

// Half the last place of an amount (0.00005): a figure nearer zero than this is zero in money.
constexpr double kMoneyHalfPlace = 0.5 / kMoneyScale;

// Zero at the money precision. Typed amounts add up in binary with a hair left over
// (100.7 - 33.4 - 67.3 is 1.4e-14): such a hair is nothing owed, nothing left on a card.
constexpr bool MoneyIsZero(double amount)
{
    return amount >= -kMoneyHalfPlace && amount <= kMoneyHalfPlace;
}

// done reaches target at the money precision: a document paid whole, a balance enough for a
// payment, a basket at a promotion's threshold. What is short is no more than a hair.
constexpr bool MoneyReaches(double done, double target)
{
    return done - target >= -kMoneyHalfPlace;
}

// A sum or difference of amounts as it is stored: the nearest figure of kMoneyDecimals places,
// so 33.4 + 67.3 is kept as 100.7 and 50 - 37.7 as 12.3.
inline double OnMoneyGrid(double amount)
{
    return grid::Nearest(amount, kMoneyScale);
}

// The bound of the SQL forms below, as text.
inline QString moneyHalfPlaceSql()
{
    return grid::halfPlaceSql(kMoneyHalfPlace, kMoneyDecimals);
}

// The same tests in SQL, of the amounts the expressions give.
inline QString moneyIsZeroSql(const QString &expr)
{
    return grid::isZeroSql(expr, moneyHalfPlaceSql());
}

inline QString moneyReachesSql(const QString &done, const QString &target)
{
    return grid::reachesSql(done, target, moneyHalfPlaceSql());
}

// OnMoneyGrid in SQL.
inline QString moneyOnGridSql(const QString &expr)
{
    return grid::nearestSql(expr, kMoneyDecimals);
}

// The amount columns of a document's lines (goods amount, tax, amount): kept on the money grid,
// so that the document's amount, their sum on the grid, reads as its lines do.
inline const QStringList &lineMoneyColumns()
{
    static const QStringList columns = {QStringLiteral("Amount"), QStringLiteral("TaxAmount"), QStringLiteral("BuyAmount"),
                                        QStringLiteral("SaleAmount")};
    return columns;
}

// Every stored sum of money the postings keep, as (table, column): what a settled document has
// been paid and written off, a partner's balance and advance, an account's balance, a card's
// stored value and sales. Each lies on the money grid. A card's points are no money (points.h).
inline const std::vector<std::pair<QString, QString>> &storedMoneySums()
{
    static const std::vector<std::pair<QString, QString>> sums = [] {
        std::vector<std::pair<QString, QString>> out;
        for (const char *t : {"CKJHCheck", "CKXSCheck", "JHExpense", "XSExpense"})
            for (const char *c : {"PayAmount", "AdjustAmount"})
                out.emplace_back(QLatin1String(t), QLatin1String(c));
        for (const auto &[t, c] : {std::pair{"JBSupplier", "NeedPay"}, std::pair{"JBSupplier", "AdvanceAmount"}, std::pair{"JBClient", "NeedRecive"},
                                   std::pair{"JBClient", "AdvanceAmount"}, std::pair{"JBAccountDetail", "Amount"}, std::pair{"QTCards", "Amount"},
                                   std::pair{"QTCards", "TotalSaleAmount"}})
            out.emplace_back(QLatin1String(t), QLatin1String(c));
        return out;
    }();
    return sums;
}

} // namespace tavro::db
