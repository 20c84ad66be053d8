#pragma once

#include "tavro/services/goodsline.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace tavro {
class Dataset;
}

namespace tavro::documents {

// The arithmetic of one document line: whichever of quantity, prices, discount, tax or amounts
// changed, the dependent columns of the same line follow, so that Quantity x Price = goods amount
// (BuyAmount or SaleAmount), goods amount x TaxRate/100 = TaxAmount, goods amount + TaxAmount =
// Amount and Price = OrigPrice x Discount/100. Plain double arithmetic; an amount worked out is kept
// on the money grid (db::OnMoneyGrid, as its document's sum is: 1.5 x 8.41 taxed 13% is 12.615 +
// 1.64 = 14.255, not 14.25495), a typed one as typed, and a base quantity worked out from a unit
// quantity is held to the quantity precision (services::RoundQuantity). Prices stay unrounded.
//
// The functions read and write through LineFields, so they run on a dataset row (DatasetLine) as
// well as on anything else. They never re-enter: a column they write does not start another
// computation (DatasetLine writes with the dataset's change handlers suspended).

// One line's columns by name; absent columns are skipped where the rules allow it.
class LineFields {
public:
    virtual ~LineFields() = default;
    virtual bool has(const QString &field) const = 0;
    virtual QVariant get(const QString &field) const = 0;
    virtual void set(const QString &field, const QVariant &value) = 0;
    double num(const QString &field) const { return get(field).toDouble(); }
};

// The current row of a dataset; writes suspend the dataset's field handlers.
class DatasetLine : public LineFields {
public:
    explicit DatasetLine(Dataset &ds) : m_ds(ds) {}
    bool has(const QString &field) const override;
    QVariant get(const QString &field) const override;
    void set(const QString &field, const QVariant &value) override;
private:
    Dataset &m_ds;
};

// What the computation needs to know beyond the line.
struct LineCalcContext {
    // A price above the goods' highest purchase price gives a hint (DocumentKind::maxBuyPriceHint).
    bool maxBuyPriceHint = false;
    // A unit quantity sets RealQuantity instead of Quantity (DocumentKind::countsStock).
    bool unitQuantityIsRealQuantity = false;
    // Amount = Quantity x Price on lines without goods amounts (DocumentKind::priceAmount).
    bool priceAmount = false;
    // MaxBPrice of the goods (0 = no limit); asked only with maxBuyPriceHint.
    std::function<double(const QString &goodsNo)> maxBuyPrice;
    // DiscountFlag of the goods: true = the goods may not be discounted.
    std::function<bool(const QString &goodsNo)> isNonDiscount;
    // After a Quantity change on a line with a Unit column: unit rate, unit quantity and mixed
    // unit text follow the quantity for the current unit.
    std::function<void(LineFields &line)> syncUnitQuantity;
};

// Messages for the form to show; the line is already computed when they are returned.
struct LineCalcResult {
    QString hint;   // information ("提示！")
    QString error;  // error box ("错误！"); the line was left as it was
};

// A change of Quantity, OrigPrice, UnitQuantity, UnitPrice, Price, Discount, BuyAmount, CKPrice,
// SaleAmount or Amount.
LineCalcResult LineAmountChange(LineFields &line, const QString &changedField, const LineCalcContext &ctx = {});
// A change of TaxRate or TaxAmount.
LineCalcResult LineTaxChange(LineFields &line, const QString &changedField);
// Payment lines: Amount = NowCollated + Adjust.
void CollateFieldChange(LineFields &line, const QString &changedField);

// The fields LineAmountChange and LineTaxChange are installed on.
QStringList lineAmountFields();
QStringList lineTaxFields();

} // namespace tavro::documents
