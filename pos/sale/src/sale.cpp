/*
 * Holds the sale being rung up as one header row and a set of lines, and prices each line as it is
 * added. AddGoods finds the goods and settles colour and size, and AppendSaleLine fixes price,
 * promotion and discount. After a change, RecalcSaleTotals rebuilds the promotion sums in the
 * local table CXTemp, lets ApplyGiftPromotions add lines or discounts, and only then sums the
 * lines into the header. Card and discount values come from the shared CurrentSale, and choices
 * are put to the cashier through callbacks that may be unset. NewSale must come first, because the
 * other methods address header row 0.
 */
#include "tavro/pos/sale.h"

#include "tavro/database/money.h"
#include "tavro/database/points.h"
#include "tavro/database/quantity.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/usererror.h"

#include <QHash>
#include <QMetaType>
#include <cmath>

namespace tavro::pos {

namespace {

// These names must match the columns the constructor adds, letter for letter.
const QString F_Qty = QStringLiteral("Quantity");
const QString F_Price = QStringLiteral("Price");
const QString F_Discount = QStringLiteral("Discount");
const QString F_Amount = QStringLiteral("Amount");
const QString F_Memo = QStringLiteral("Memo");
const QString F_CXFlag = QStringLiteral("CXFlag");
// The lines spell this column CXORderNo, while CXTemp spells its own CXOrderNo.
const QString F_CXOrderNo = QStringLiteral("CXORderNo");
const QString F_Name = QStringLiteral("GoodsNAme");
const QString kBarcodeFound = QStringLiteral("主条码");

void addFields(Dataset &d, std::initializer_list<const char *> names, QMetaType type)
{
    for (const char *n : names)
        d.addField(QString::fromLatin1(n), type);
}

// True for the two card types that work by a percentage. Member-price and gift-exchange cards have
// nothing to multiply into a line's discount.
bool cardStacks()
{
    const QString t = CurrentSale().strCardSalesType;
    return t == QStringLiteral("累计积分折扣") || t == QStringLiteral("固定折扣");
}

// How many whole times a running sum reaches a step, judged on the grid of its figures (pieces
// or money): no binary hair below a threshold, no integer cut of one.
qint64 ReachedTimes(double sum, double step, bool pieces)
{
    // Written as a negation so that NaN is rejected along with zero and negative steps.
    if (!(step > 0))
        return 0;
    const auto reaches = [&](double target) { return pieces ? db::QuantityReaches(sum, target) : db::MoneyReaches(sum, target); };
    // The floor is only a first guess, which the two loops correct by the grid comparison. A sum
    // of 99.99999999999999 with step 100 starts at 0 and is raised to 1.
    qint64 n = qint64(std::floor(sum / step));
    while (reaches(double(n + 1) * step))
        ++n;
    while (n > 0 && !reaches(double(n) * step))
        --n;
    return n;
}

QString whole(double v)
{
    return QString::number(qint64(v));
}

// The goods' plain name of a line: its display name without the marker.
QString plainName(const Dataset &d, int row)
{
    QString name = d.value(row, F_Name).toString();
    // Markers are appended in 【】 brackets, so the text before the first bracket is the name.
    // Removing the old marker first keeps markers from piling up when a line changes its kind.
    const int at = name.indexOf(QStringLiteral("【"));
    return at >= 0 ? name.left(at) : name;
}

} // namespace

// Lays out the columns of both datasets. Lines are copied between datasets by these names, so a
// column missing here is dropped on resuming or returning a sale.
SaleEngine::SaleEngine()
{
    const QMetaType text = QMetaType::fromType<QString>();
    const QMetaType number = QMetaType::fromType<double>();
    const QMetaType integer = QMetaType::fromType<int>();
    addFields(dtsMain, {"OrderNo", "StoreNo", "ShopNo", "CashierNo", "EmployeeNo", "OnOverOrderNo", "CardCode", "CardNo1"}, text);
    dtsMain.addField(QStringLiteral("OrderDate"), QMetaType::fromType<QDateTime>());
    addFields(dtsMain, {"Discount", "Amount", "RealAmount", "CashAmount", "CardAmount", "BankCardAmount", "Card1Amount", "WXAmount",
                        "AdjustAmount", "BackAmount", "NoPointAmount", "GiftPoints"},
              number);
    addFields(dtsMain, {"TotalFlag", "CardKind"}, integer);

    addFields(dtsDetail, {"OrderNo", "GoodsNo", "ColorNo", "SizeNo", "CXORderNo", "Memo"}, text);
    addFields(dtsDetail, {"SerialNo", "CXFlag", "CXQty", "GiftQty", "PriceFlag"}, integer);
    addFields(dtsDetail, {"Quantity", "OrigPrice", "CKPrice", "Price", "AddMoney", "Discount", "Amount", "CKAmount"}, number);
    // Display columns, never stored.
    addFields(dtsDetail, {"GoodsCode", "BarCode", "ProduceArea", "GoodsNAme", "Model", "BaseUnit", "ColorCode", "ColorName", "SizeCode",
                          "SizeName"},
              text);
    dtsDetail.addField(QStringLiteral("MinSPrice"), number);
}

// Starts over with an empty sale: shared values, lines, serial counter and header are all reset. A
// given number is used as it stands, and a new one is drawn only when it is empty.
void SaleEngine::NewSale(const QString &orderNo)
{
    ClearCurrentSale();
    dtsDetail.clear();
    dtsMain.clear();
    intSerialNo = 1;
    fltTotalQty = 0;
    QString number = orderNo;
    if (number.isEmpty())
        NewQTBillNumber(QStringLiteral("SaleOrder"), number);
    const TillState &t = Till();
    dtsMain.append();
    dtsMain.setValue(QStringLiteral("OrderNo"), number);
    dtsMain.setValue(QStringLiteral("OrderDate"), GetServerTime());
    dtsMain.setValue(QStringLiteral("StoreNo"), t.strStoreNo);
    dtsMain.setValue(QStringLiteral("ShopNo"), t.strShopNo);
    dtsMain.setValue(QStringLiteral("CashierNo"), t.strCashierNo);
    dtsMain.setValue(QStringLiteral("OnOverOrderNo"), Shift().strOnOverOrderNo);
    dtsMain.setValue(QStringLiteral("CardCode"), QString());
    dtsMain.setValue(QStringLiteral("CardNo1"), QString());
    // The money columns start at 0 and not null, so they can be summed and stored even if no
    // payment of that kind is made.
    for (const char *f : {"Amount", "RealAmount", "CashAmount", "CardAmount", "BankCardAmount", "Card1Amount", "WXAmount", "AdjustAmount",
                          "BackAmount", "NoPointAmount", "GiftPoints"})
        dtsMain.setValue(QString::fromLatin1(f), 0.0);
    dtsMain.setValue(QStringLiteral("Discount"), 100.0);
    dtsMain.setValue(QStringLiteral("TotalFlag"), 0);
    dtsMain.setValue(QStringLiteral("CardKind"), 0);
    dtsMain.post();
}

// Undoes what the card gave the lines and then clears the card from the header and CurrentSale.
// Without a card it does nothing.
void SaleEngine::DetachCard()
{
    SaleValues &sv = CurrentSale();
    if (sv.strCardCode.isEmpty())
        return;
    // Refused before anything is altered, since the gift lines were paid for with this card's
    // points.
    if (sv.fltGiftPointsUsed > 0)
        throw UserError(QStringLiteral("单上有积分兑换的礼品，请先删除礼品再撤卡！"));
    // What the card gave the lines goes with it: its member prices (back to the store's price)
    // and its discount on the lines of the kinds that take one.
    const double cardDiscount = sv.fltCardDiscount;
    const bool stacked = Options().DiscountAdd;
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        const QString goodsNo = dtsDetail.value(r, QStringLiteral("GoodsNo")).toString();
        if (goodsNo.isEmpty())
            continue;
        const int kind = dtsDetail.value(r, F_CXFlag).toInt();
        const double discount = dtsDetail.value(r, F_Discount).toDouble();
        // A line at member price goes back to the store's price and loses the marker in name and
        // memo.
        if (dtsDetail.value(r, QStringLiteral("PriceFlag")).toInt() == PriceMember) {
            dtsDetail.setValue(r, F_Price, GetPriceByStoreLevel(goodsNo));
            dtsDetail.setValue(r, QStringLiteral("PriceFlag"), int(PriceOrdinary));
            dtsDetail.setValue(r, F_Name, plainName(dtsDetail, r));
            dtsDetail.setValue(r, F_Memo, QString());
        } else if ((kind == kNoPromotion || kind == 2 || kind == 5 || kind == 9) && cardDiscount != 100 && cardDiscount > 0) {
            // Where discounts multiply, the card's share is divided out again: 72 with a card of
            // 90 gives 72 * 100 / 90 = 80. Otherwise only a line standing at exactly the card's
            // percentage is reset to 100.
            if (stacked)
                dtsDetail.setValue(r, F_Discount, RoundAmount(discount * 100 / cardDiscount, 2));
            else if (discount == cardDiscount)
                dtsDetail.setValue(r, F_Discount, 100.0);
        }
        updateLineAmounts(r);
    }
    dtsMain.setValue(0, QStringLiteral("CardCode"), QString());
    // A fresh object supplies the defaults. The card fields are reset one by one so that the
    // employee and the sale's other values survive.
    const SaleValues none;
    sv.strCardCode = none.strCardCode;
    sv.strCardHolder = none.strCardHolder;
    sv.fltCardSaleTotal = none.fltCardSaleTotal;
    sv.intCardKind = none.intCardKind;
    sv.strCardSalesType = none.strCardSalesType;
    sv.fltCardDiscount = none.fltCardDiscount;
    sv.intDiscountMode = none.intDiscountMode;
    sv.fltCardPoints = none.fltCardPoints;
    sv.fltCardBalance = none.fltCardBalance;
    sv.fltGiftPointsUsed = none.fltGiftPointsUsed;
    RecalcSaleTotals();
}

double SaleEngine::amount() const
{
    return dtsMain.value(0, F_Amount).toDouble();
}

// Equals the sum of the lines after each recalculation, until WriteCheckoutPayments stores the
// amount actually due.
double SaleEngine::realAmount() const
{
    return dtsMain.value(0, QStringLiteral("RealAmount")).toDouble();
}

// Derives both amounts from quantity, price and discount. It has to run after a change to one of
// these, because totals and promotion sums read the stored Amount. The cost amount ignores the
// discount.
void SaleEngine::updateLineAmounts(int row)
{
    const double q = dtsDetail.value(row, F_Qty).toDouble();
    dtsDetail.setValue(row, F_Amount, LineAmount(q, dtsDetail.value(row, F_Price).toDouble(), dtsDetail.value(row, F_Discount).toDouble()));
    dtsDetail.setValue(row, QStringLiteral("CKAmount"), dtsDetail.value(row, QStringLiteral("CKPrice")).toDouble() * q);
}

// Returns false when the cashier gives no colour or size, and the goods are then not added.
bool SaleEngine::fixColorSize(Dataset &goods)
{
    // The goods were found by a barcode that already settles colour and size, so nothing is asked.
    if (goods.text(QStringLiteral("ReturnType")) == kBarcodeFound)
        return true;
    const int options = goods.toInt(QStringLiteral("CSOptions"));
    const QString name = goods.text(QStringLiteral("GoodsName"));
    // CSOptions 1 asks for a colour, 2 for a size and 3 for both. A dimension not asked for gets
    // number 001 and its generic label.
    struct Dim {
        int type;
        bool asked;
        const char *group = nullptr, *no = nullptr, *label = nullptr, *generic = nullptr, *missing = nullptr;
    } dims[] = {{1, options == 1 || options == 3, "CGroupNo", "ColorNo", "ColorName", "通用色", "没有选择颜色！"},
                {2, options == 2 || options == 3, "SGroupNo", "SizeNo", "SizeName", "通用码", "没有选择尺码！"}};
    for (const Dim &d : dims) {
        QString no = QStringLiteral("001"), label = QString::fromUtf8(d.generic);
        if (d.asked) {
            no.clear();
            label.clear();
            // An empty label counts as no choice, even if the picker returned true.
            if (!pickColorSize || !pickColorSize(d.type, goods.text(QLatin1String(d.group)), name, no, label) || label.isEmpty()) {
                tellHint(QString::fromUtf8(d.missing), QStringLiteral("提示"));
                return false;
            }
        }
        goods.setValue(QLatin1String(d.no), no);
        goods.setValue(QLatin1String(d.label), label);
        goods.post();
    }
    return true;
}

// With a promotion number the text is ignored and that promotion's goods are offered instead. True
// means the goods were booked, either as a new line or as more of the current one.
bool SaleEngine::AddGoods(const QString &text, const QString &cxOrderNo, bool gift, double discount, double price, double quantity)
{
    // While a promotion asks for its gift pieces only that promotion's goods are offered.
    Dataset goods = cxOrderNo.isEmpty() ? FindGoods(text, Till().blnNetMode) : OpenPromotionGoods(cxOrderNo);
    if (!cxOrderNo.isEmpty())
        tellHint(QStringLiteral("现为促销阶段，请选择买赠送商品！"));
    if (goods.isEmpty()) {
        tellHint(QStringLiteral("没有找到该商品！"));
        return false;
    }
    goods.first();
    // The picker is needed only for several hits. It must leave the dataset on the chosen row, as
    // the code below reads the current row.
    if (goods.rowCount() > 1 && (!pickGoods || !pickGoods(goods)))
        return false;
    if (!fixColorSize(goods))
        return false;
    AppendSaleLine(goods, cxOrderNo, gift, discount, price, quantity);
    return true;
}

// Either raises the quantity of the current line or appends a new one. The later steps
// deliberately overwrite earlier ones: a promotion's discount replaces the goods' fixed one, a
// bargain price replaces both, and a gift ends at zero.
void SaleEngine::AppendSaleLine(const Dataset &goods, const QString &cxOrderNo, bool gift, double discount, double price,
                                double quantity)
{
    const QString goodsNo = goods.text(QStringLiteral("GoodsNo"));
    const double unitRate = goods.hasField(QStringLiteral("UnitRate")) && !goods.isNull(QStringLiteral("UnitRate"))
                                ? goods.toDouble(QStringLiteral("UnitRate"))
                                : 1.0;
    const SaleValues &sv = CurrentSale();
    const TillOptions &opt = Options();

    // 1. The line's price.
    int kind = PriceOrdinary;
    double linePrice = 0;
    // A given price is for the whole unit: a pack of 12 at 60 is booked as 12 pieces at 5. A
    // promotion's price is taken even when it is 0, which is why the promotion number is tested
    // too.
    if (price != 0 || !cxOrderNo.isEmpty())
        linePrice = price / unitRate;
    else
        linePrice = GetSalePrice(goodsNo, dtsMain, dtsDetail, kind, quantity, unitRate);
    if (linePrice == 0 && cxOrderNo.isEmpty())
        tellHint(QStringLiteral("该商品价格为0！"));

    // 2. Its promotion.
    QString promoNo;
    int promoKind = kNoPromotion;
    Dataset promo;
    bool promoFound = false;
    // A line added by a promotion belongs to it and is not itself searched for a promotion.
    if (!cxOrderNo.isEmpty()) {
        promoNo = cxOrderNo;
        promoKind = kPromotionLine;
    } else {
        promoFound = FindActivePromotion(goodsNo, promoNo, promoKind, promo);
    }

    // 3. More of the current line; never of another promotion's line (each promotion counts
    // what it gave on its own line).
    const int cur = dtsDetail.recNo();
    const bool otherPromotion = cur >= 0 && dtsDetail.value(cur, F_CXFlag).toInt() == kPromotionLine
                                && dtsDetail.value(cur, F_CXOrderNo).toString() != promoNo;
    // Only the current line is considered, and goods, price, colour and size must all agree. Packs
    // with a unit rate other than 1 always get a line of their own.
    if (cur >= 0 && !otherPromotion && dtsDetail.value(cur, QStringLiteral("GoodsNo")).toString() == goodsNo
        && dtsDetail.value(cur, F_Price).toDouble() == linePrice && unitRate == 1
        && dtsDetail.value(cur, QStringLiteral("ColorNo")).toString() == goods.text(QStringLiteral("ColorNo"))
        && dtsDetail.value(cur, QStringLiteral("SizeNo")).toString() == goods.text(QStringLiteral("SizeNo"))) {
        // The serial counter stays unchanged on this path. ApplyGiftPromotions relies on that to
        // see whether a new line was appended.
        dtsDetail.setValue(cur, F_Qty, dtsDetail.value(cur, F_Qty).toDouble() + quantity);
        updateLineAmounts(cur);
        return;
    }

    // 4. A new line.
    const QString goodsName = goods.text(QStringLiteral("GoodsName"));
    dtsDetail.append();
    dtsDetail.setValue(QStringLiteral("OrderNo"), dtsMain.value(0, QStringLiteral("OrderNo")));
    dtsDetail.setValue(QStringLiteral("SerialNo"), intSerialNo);
    for (const char *f : {"GoodsNo", "GoodsCode", "ColorNo", "SizeNo", "ColorName", "SizeName", "BarCode", "ProduceArea", "Model",
                          "BaseUnit"})
        dtsDetail.setValue(QString::fromLatin1(f), goods.text(QString::fromLatin1(f)));
    dtsDetail.setValue(QStringLiteral("MinSPrice"), goods.toDouble(QStringLiteral("MinSPrice")));
    dtsDetail.setValue(F_Qty, unitRate * quantity);
    dtsDetail.setValue(QStringLiteral("OrigPrice"), goods.toDouble(QStringLiteral("SRefPrice")));
    dtsDetail.setValue(QStringLiteral("CKPrice"), goods.toDouble(QStringLiteral("CostPrice")));
    dtsDetail.setValue(F_Price, linePrice);
    dtsDetail.setValue(F_CXOrderNo, promoNo);
    dtsDetail.setValue(F_CXFlag, promoKind);
    // Only a line that counts towards a promotion carries its figures. A line the promotion gave
    // gets 0, so it does not look like a trigger itself.
    const bool copyFigures = cxOrderNo.isEmpty() && promoFound;
    dtsDetail.setValue(QStringLiteral("CXQty"), copyFigures ? int(promo.toDouble(QStringLiteral("CXQty"))) : 0);
    dtsDetail.setValue(QStringLiteral("GiftQty"), copyFigures ? int(promo.toDouble(QStringLiteral("GiftQty"))) : 0);
    dtsDetail.setValue(QStringLiteral("AddMoney"), copyFigures ? promo.toDouble(QStringLiteral("AddMoney")) : 0.0);

    // 5. The line pricing rule: fixed discounts, special-price goods and promotions.
    double d = discount;
    // ProduceArea holds the goods' fixed discount as a percentage, with empty or 0 for none. A
    // value of 80 combined with a card of 90 gives 90 * 80 / 100 = 72 when discounts add up.
    const QString fixed = goods.text(QStringLiteral("ProduceArea")).trimmed();
    const bool fixedDiscount = !fixed.isEmpty() && fixed != QStringLiteral("0");
    if (fixedDiscount) {
        d = fixed.toDouble();
        if (opt.DiscountAdd && cardStacks())
            d = sv.fltCardDiscount * d / 100;
    }
    const bool fixedPromotion = promoFound && promoKind == 2;
    if (fixedPromotion) {
        d = promo.toDouble(QStringLiteral("Discount"));
        if (opt.DiscountAdd && cardStacks())
            d = sv.fltCardDiscount * d / 100;
    }
    const bool bargainPromotion = promoFound && promoKind == 1;
    // Goods flagged for a special price count as bargains even without a promotion; the price then
    // comes from SRefPrice, otherwise from the promotion's SPrice.
    if (goods.toInt(QStringLiteral("DiscountFlag")) == 1 || bargainPromotion)
        kind = PriceBargain;
    // Special and member prices are already reduced, so no discount is applied on top.
    dtsDetail.setValue(F_Discount, (kind == PriceSpecial || kind == PriceMember) ? 100.0 : d);
    QString memo;
    if (kind == PriceBargain) {
        dtsDetail.setValue(F_Discount, 100.0);
        dtsDetail.setValue(F_Price, bargainPromotion ? promo.toDouble(QStringLiteral("SPrice")) : goods.toDouble(QStringLiteral("SRefPrice")));
    }
    memo = priceKindMarker(kind);
    // The name is set before the memo is replaced below, so it shows the price kind while the memo
    // shows the fixed discount.
    dtsDetail.setValue(F_Name, goodsName + memo);
    if (fixedDiscount || fixedPromotion)
        memo = QStringLiteral("【固定折扣】");

    // 6. A gift is free.
    if (gift) {
        // The gift comes last so that it overrides the prices and markers set above.
        dtsDetail.setValue(F_Price, 0.0);
        dtsDetail.setValue(F_Name, goodsName + priceKindMarker(PriceGift));
        memo = priceKindMarker(PriceGift);
        kind = PriceGift;
    }
    dtsDetail.setValue(F_Memo, memo);
    dtsDetail.setValue(QStringLiteral("PriceFlag"), kind);
    dtsDetail.post();
    // Must follow the steps above, as each of them may still have changed price or discount.
    updateLineAmounts(dtsDetail.recNo());
    ++intSerialNo;
}

// Like the other setters, this refreshes the line's amounts before the totals, because the
// promotion sums are built from them.
void SaleEngine::SetQuantity(int row, double quantity)
{
    dtsDetail.setValue(row, F_Qty, quantity);
    updateLineAmounts(row);
    RecalcSaleTotals();
}

void SaleEngine::SetPrice(int row, double price)
{
    dtsDetail.setValue(row, F_Price, price);
    updateLineAmounts(row);
    RecalcSaleTotals();
}

// A discount set by hand lasts only while no promotion overrides it: the recalculation writes the
// promotion's own percentage again on lines of kinds 5 and 9 that reach a tier.
void SaleEngine::SetDiscount(int row, double discount)
{
    dtsDetail.setValue(row, F_Discount, discount);
    updateLineAmounts(row);
    RecalcSaleTotals();
}

// The quantity and the line's promotion are kept; only price, marker and memo change.
void SaleEngine::SetGift(int row)
{
    dtsDetail.setValue(row, F_Price, 0.0);
    dtsDetail.setValue(row, QStringLiteral("PriceFlag"), int(PriceGift));
    dtsDetail.setValue(row, F_Memo, priceKindMarker(PriceGift));
    dtsDetail.setValue(row, F_Name, plainName(dtsDetail, row) + priceKindMarker(PriceGift));
    updateLineAmounts(row);
    RecalcSaleTotals();
}

// A row that does not exist is ignored. The serial counter is not turned back, so the numbers of
// deleted lines are not used again.
void SaleEngine::DeleteLine(int row)
{
    if (!dtsDetail.moveTo(row))
        return;
    dtsDetail.deleteRow();
    RecalcSaleTotals();
}

// The empty promotion number makes the discount apply to each line. The recalculation follows
// because new amounts can change which promotion thresholds are met.
void SaleEngine::SetWholeDiscount(double discount)
{
    dtsMain.setValue(0, QStringLiteral("Discount"), discount);
    ApplyDiscountPromotion(QString(), discount);
    RecalcSaleTotals();
}

// With a promotion number only that promotion's lines are changed, and their memo says which tier
// was reached. With an empty number the memos stay as they are.
void SaleEngine::ApplyDiscountPromotion(const QString &orderNo, double discount)
{
    const int remembered = dtsDetail.recNo();
    const SaleValues &sv = CurrentSale();
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        if (!orderNo.isEmpty() && dtsDetail.value(r, F_CXOrderNo).toString() != orderNo)
            continue;
        dtsDetail.setValue(r, F_Discount, discount);
        if (!orderNo.isEmpty()) {
            const int kind = dtsDetail.value(r, F_CXFlag).toInt();
            const double cxQty = dtsDetail.value(r, QStringLiteral("CXQty")).toDouble();
            const double giftQty = dtsDetail.value(r, QStringLiteral("GiftQty")).toDouble();
            if (kind == 9) {
                QString memo;
                // For kind 9 the three figures are the percentages for one, two and three pieces.
                // The tier is recognised by the discount itself: with 90, 80 and 70 stored, a
                // discount of 80 is labelled as the two-piece tier.
                if (cxQty == discount)
                    memo = QStringLiteral("买1件打") + whole(cxQty) + QStringLiteral("折");
                else if (giftQty == discount)
                    memo = QStringLiteral("买2件打") + whole(giftQty) + QStringLiteral("折");
                else
                    memo = QStringLiteral("买3件打") + whole(dtsDetail.value(r, QStringLiteral("AddMoney")).toDouble()) + QStringLiteral("折");
                dtsDetail.setValue(r, F_Memo, memo);
            } else if (kind == 5) {
                // For kind 5 the first figure is the amount to reach and the second the
                // percentage, such as 300 and 85.
                dtsDetail.setValue(r, F_Memo, QStringLiteral("买满") + whole(cxQty) + QStringLiteral("元 打") + whole(giftQty) + QStringLiteral("折"));
            }
            // The lower percentage wins: a card of 80 replaces a promotion's 85, and the memo goes
            // because the promotion no longer sets the price.
            if ((kind == 9 || kind == 5) && cardStacks() && sv.fltCardDiscount < discount) {
                dtsDetail.setValue(r, F_Discount, sv.fltCardDiscount);
                dtsDetail.setValue(r, F_Memo, QString());
            }
        }
        updateLineAmounts(r);
    }
    // The cursor is put back, since AppendSaleLine merges into whichever line is current.
    if (remembered >= 0)
        dtsDetail.moveTo(remembered);
}

// Adds one line to its promotion's running sums: lines that earn the promotion go to QtyTemp,
// lines it has already given go to HasQty.
void SaleEngine::AddToPromotionTemp(int row, bool given, int kind)
{
    Connection &local = DMFM().conClient;
    const QString order = dtsDetail.value(row, F_CXOrderNo).toString();
    // Kinds 3 and 9 count pieces and the others money. Given goods count as pieces, while a rebate
    // line counts by its amount.
    const bool pieces = kind == 3 || kind == 9 || (given && dtsDetail.value(row, QStringLiteral("GoodsCode")).toString() != kRebateGoodsCode);
    // A rebate line has a negative amount, yet HasQty must grow by what was given: -20 is counted
    // as 20.
    const double value = std::fabs(dtsDetail.value(row, pieces ? F_Qty : F_Amount).toDouble());
    // The running sums stay on their grid (pieces on the quantity grid, amounts on the money
    // grid), so 10.00 + 58.98 + 31.02 is held as 100, not a hair below it.
    const auto onGrid = [pieces](const QString &expr) { return pieces ? db::quantityOnGridSql(expr) : db::moneyOnGridSql(expr); };
    if (given) {
        // This updates an existing row only, so a promotion's given lines count once a line
        // earning it has come earlier in the list.
        local.exec(QStringLiteral("UPDATE CXTemp SET HasQty=%1 WHERE CXOrderNo=?").arg(onGrid(QStringLiteral("HasQty+?"))), Params{value, order});
        return;
    }
    // No row updated means this is the promotion's first line. The row is then created with that
    // line's figures and nothing given yet.
    if (local.exec(QStringLiteral("UPDATE CXTemp SET QtyTemp=%1 WHERE CXOrderNo=?").arg(onGrid(QStringLiteral("QtyTemp+?"))), Params{value, order}) == 0) {
        local.exec(QStringLiteral("INSERT INTO CXTemp (CXOrderNo, CXFlag, CXQty, GiftQty, Addmonty, QtyTemp, HasQty) VALUES (?, ?, ?, ?, ?, ?, 0)"),
                   Params{order, kind, dtsDetail.value(row, QStringLiteral("CXQty")).toInt(), dtsDetail.value(row, QStringLiteral("GiftQty")).toInt(),
                          dtsDetail.value(row, QStringLiteral("AddMoney")).toDouble(), value});
    }
}

// Returns the part of the line amounts that earns points, negative when returned goods outweigh
// what was sold.
double PointsBaseOfLines(const Dataset &lines, const TillOptions &opt)
{
    // Whether a line earns by its own nature: one option excludes special prices and promotion
    // lines, the other member prices.
    const auto ownLine = [&](int r) {
        const int priceFlag = lines.value(r, QStringLiteral("PriceFlag")).toInt();
        const int kind = lines.value(r, F_CXFlag).toInt();
        return !((opt.SPNotDiscount && (priceFlag == PriceSpecial || kind > 0)) || (opt.VIPNotDiscount && priceFlag == PriceMember));
    };
    // What a promotion's lines earn of their amount: the lines it added (gift pieces, a rebate,
    // an add-money line) count in that share, so a rebate lowers only points its goods earned.
    QHash<QString, std::pair<double, double>> promotion;   // order: amount, amount earning
    // A first pass is needed because a promotion's share depends on all its lines, including those
    // further down.
    for (int r = 0; r < lines.rowCount(); ++r) {
        if (lines.value(r, F_CXFlag).toInt() > 0) {
            auto &[amount, earning] = promotion[lines.value(r, F_CXOrderNo).toString()];
            const double a = lines.value(r, F_Amount).toDouble();
            amount += a;
            earning += ownLine(r) ? a : 0;
        }
    }
    double sold = 0, returned = 0;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const double a = lines.value(r, F_Amount).toDouble();
        double earns = ownLine(r) ? a : 0;
        bool back = lines.value(r, F_Qty).toDouble() < 0;
        // Normally a negative quantity means goods coming back, but a rebate is negative on an
        // ordinary sale too, so its memo decides.
        if (lines.value(r, F_CXFlag).toInt() == kPromotionLine) {
            // A rebate's quantity is -1 on the sale; only its memo marks it taken back.
            back = lines.value(r, F_Memo).toString().startsWith(kReturnMark);
            const auto it = promotion.constFind(lines.value(r, F_CXOrderNo).toString());
            // If 150 of a promotion's 200 earn points the share is 0.75, and a rebate of -20 takes
            // away 15. A promotion summing to zero counts in full, which avoids dividing by zero.
            const double share = opt.SPNotDiscount ? 0
                                 : it == promotion.cend() || db::MoneyIsZero(it->first) ? 1
                                                                                        : it->second / it->first;
            earns = a * share;
        }
        (back ? returned : sold) += earns;
    }
    // What is sold earns nothing below nothing; only lines taken back take points off the card.
    return std::max(0.0, sold) + std::min(0.0, returned);
}

double PointsBaseOfSale(double amount, double realAmount, double noPointAmount)
{
    const double lines = amount - noPointAmount, paid = realAmount - noPointAmount;
    // The round-off at checkout moves what earns points, never across zero: lines that earn
    // nothing earn nothing however the amount is rounded.
    if (db::MoneyIsZero(lines))
        return 0;
    // The sign follows the lines, so a sale cannot turn into negative points nor a return into
    // positive ones.
    return lines > 0 ? std::max(0.0, paid) : std::min(0.0, paid);
}

// To be called after a change to the lines. The promotion sums are rebuilt from nothing each time,
// so earlier runs leave no trace except through the lines themselves.
void SaleEngine::RecalcSaleTotals()
{
    SaleValues &sv = CurrentSale();
    const TillOptions &opt = Options();
    // CXTemp is emptied first, because AddToPromotionTemp adds to the rows it finds.
    DMFM().conClient.exec(QStringLiteral("DELETE FROM CXTemp"));
    const int remembered = dtsDetail.recNo();
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        const int kind = dtsDetail.value(r, F_CXFlag).toInt();
        if (kind == 3 || kind == 4 || kind == 5 || kind == 9 || kind == 10)
            AddToPromotionTemp(r, false, kind);
        else if (kind == kPromotionLine)
            AddToPromotionTemp(r, true, kind);
    }
    // Restored before the promotion pass, and only if the line still exists, as a deletion may
    // have shortened the list.
    if (remembered >= 0 && remembered < dtsDetail.rowCount())
        dtsDetail.moveTo(remembered);

    double adjustment = 0;
    ApplyGiftPromotions(adjustment);

    // The totals are summed over the lines as they stand after the promotion pass, so lines it
    // added and discounts it wrote are both in the amount due.
    double qty = 0, sum = 0, discountTotal = 0, noPoint = 0;
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        const double q = dtsDetail.value(r, F_Qty).toDouble();
        const double a = dtsDetail.value(r, F_Amount).toDouble();
        sum += a;
        qty += q;
        // What the customer saves against the original price: two pieces at 50 sold for 80 add 20.
        discountTotal += q * dtsDetail.value(r, QStringLiteral("OrigPrice")).toDouble() - a;
    }
    // A sum of line amounts is stored as a figure of money: 129.9, not 129.89999999999998.
    sum = db::OnMoneyGrid(sum);
    // The header stores the part that earns nothing, so that PointsBaseOfSale can later set it
    // against the amount paid.
    noPoint = sum - PointsBaseOfLines(dtsDetail, opt);
    fltTotalQty = qty;
    sv.fltDiscountTotal = discountTotal;
    sv.fltNoPointAmount = noPoint;
    sv.fltScreenQty = qty;
    sv.fltScreenAmount = sum;
    dtsMain.setValue(0, F_Amount, sum);
    // This overwrites a rounded amount from checkout, so the recalculation has to come before
    // WriteCheckoutPayments.
    dtsMain.setValue(0, QStringLiteral("RealAmount"), sum);
    dtsMain.setValue(0, QStringLiteral("NoPointAmount"), noPoint);
    if (showDue)
        showDue(sum);
}

// Gives what the sums in CXTemp have earned and the sale does not yet hold. The lines added here
// enter HasQty at the next recalculation, which keeps a repeated pass from giving them again.
void SaleEngine::ApplyGiftPromotions(double &adjustment)
{
    adjustment = 0;
    // Read once before the loop, so lines added below do not alter the sums being worked through.
    const Dataset rows = DMFM().conClient.query(QStringLiteral("SELECT * FROM CXTemp"));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QString order = rows.value(i, QStringLiteral("CXOrderNo")).toString();
        const int kind = rows.value(i, QStringLiteral("CXFlag")).toInt();
        const qint64 cxQty = qint64(rows.value(i, QStringLiteral("CXQty")).toDouble());
        const qint64 giftQty = qint64(rows.value(i, QStringLiteral("GiftQty")).toDouble());
        const double sum = rows.value(i, QStringLiteral("QtyTemp")).toDouble();
        const qint64 hasQty = qint64(rows.value(i, QStringLiteral("HasQty")).toDouble());
        const double addMoney = rows.value(i, QStringLiteral("Addmonty")).toDouble();
        // The whole times the sum reaches the threshold, and the pieces of the piece tiers, each
        // judged on the grid: a sum a hair below 100 is 100.
        const bool pieces = kind == 3 || kind == 9;
        const qint64 qtyTemp = ReachedTimes(sum, 1, pieces);
        // A promotion without a threshold gives nothing by thresholds; its piece tiers still apply.
        const qint64 due = cxQty > 0 ? ReachedTimes(sum, double(cxQty), pieces) * giftQty - hasQty : 0;
        // Kind 9 goes on regardless, because its first figure is a percentage and not a threshold.
        if (due <= 0 && kind != 9)
            continue;
        const int serial = intSerialNo;
        auto appendedPromotionLine = [&]() {
            // The counter moves only when a line was appended. If the cashier cancelled or the
            // goods were merged, there is no new line to label.
            return intSerialNo != serial && dtsDetail.recNo() >= 0;
        };
        switch (kind) {
        case 3:
            // The add-on money is spread over the pieces still due: 10 for 2 pieces books them at
            // 5 each.
            AddGoods(QString(), order, false, 100, addMoney / double(due), double(due));
            adjustment += addMoney;
            if (appendedPromotionLine() && dtsDetail.value(dtsDetail.recNo(), F_CXFlag).toInt() == kPromotionLine)
                dtsDetail.setValue(dtsDetail.recNo(), F_Memo,
                                   QStringLiteral("买") + whole(cxQty) + QStringLiteral("件 送") + whole(giftQty) + QStringLiteral("件"));
            break;
        case 4:
            // The rebate is goods at the price due with quantity -1, so 20 due lowers the sale by
            // 20.
            AddGoods(kRebateGoodsCode, QString(), false, 100, double(due), -1);
            adjustment -= double(due);
            if (appendedPromotionLine()) {
                const int r = dtsDetail.recNo();
                dtsDetail.setValue(r, F_Memo, QStringLiteral("买满") + whole(cxQty) + QStringLiteral("元 送") + whole(giftQty) + QStringLiteral("元"));
                // AddGoods was called without a promotion number, so the line is tied to its
                // promotion here. Without that it would not count in HasQty and the rebate would
                // be given again.
                dtsDetail.setValue(r, F_CXFlag, kPromotionLine);
                dtsDetail.setValue(r, F_CXOrderNo, order);
            }
            break;
        case 5:
            ApplyDiscountPromotion(order, double(giftQty));
            break;
        case 9:
            // The highest tier comes first, and a tier with figure 0 is passed over: three pieces
            // without a third tier get the two-piece percentage.
            if (qtyTemp >= 3 && addMoney != 0)
                ApplyDiscountPromotion(order, addMoney);
            else if (qtyTemp >= 2 && giftQty != 0)
                ApplyDiscountPromotion(order, double(giftQty));
            else if (qtyTemp >= 1 && cxQty != 0)
                ApplyDiscountPromotion(order, double(cxQty));
            break;
        case 10:
            // The gift is chosen before the money is charged; if the cashier declines or picks
            // nothing, no add-on line is booked.
            if (ask && ask(QStringLiteral("买满") + whole(cxQty) + QStringLiteral("元加补") + whole(giftQty) + QStringLiteral("元现金可赠送礼品，是否需要？"))
                && AddPromotionGift()) {
                // Taken after the gift was added, because that line has already moved the counter.
                const int before = intSerialNo;
                AddGoods(kRebateGoodsCode, QString(), false, 100, double(giftQty), 1);
                adjustment += double(giftQty);
                if (intSerialNo != before) {
                    const int r = dtsDetail.recNo();
                    dtsDetail.setValue(r, F_Memo,
                                       QStringLiteral("买满") + whole(cxQty) + QStringLiteral("元 加") + whole(giftQty) + QStringLiteral("元赠送礼品"));
                    // Marked so that the add-on counts as given by its amount: with 100 reached
                    // and an add-on of 10, the next pass finds 10 - 10 = 0 due and does not ask
                    // again.
                    dtsDetail.setValue(r, F_CXFlag, kPromotionLine);
                    dtsDetail.setValue(r, F_CXOrderNo, order);
                }
            }
            break;
        default:
            break;
        }
    }
}

// Adds a free line and charges its price in points against the card. The points are only noted in
// CurrentSale here.
bool SaleEngine::ExchangePointsForGift()
{
    Dataset gifts = workConnection().query(QStringLiteral("SELECT g.*, 1 AS UnitRate FROM JBGoods g WHERE g.IsGift=1 ORDER BY g.GoodsCode"));
    if (gifts.isEmpty() || !pickGoods || !pickGoods(gifts))
        return false;
    SaleValues &sv = CurrentSale();
    const double cost = gifts.toDouble(QStringLiteral("SRefPrice"));
    // Points already spent on this sale count too: with 500 points and 300 used, a gift of 250 is
    // refused.
    if (!db::PointsReach(sv.fltCardPoints, cost + sv.fltGiftPointsUsed)) {
        tellHint(QStringLiteral("积分点不够！"));
        return false;
    }
    if (!AddGoods(gifts.text(QStringLiteral("GoodsCode")), QString(), true, 100, 0, 1))
        return false;
    ++intSerialNo;
    // Charged only after the line was added, so a cancelled choice costs no points.
    sv.fltGiftPointsUsed += cost;
    return true;
}

// Offers the same gift goods as the points exchange but neither checks nor uses points, as the
// promotion takes its add-on in money.
bool SaleEngine::AddPromotionGift()
{
    Dataset gifts = workConnection().query(QStringLiteral("SELECT g.*, 1 AS UnitRate FROM JBGoods g WHERE g.IsGift=1 ORDER BY g.GoodsCode"));
    if (gifts.isEmpty() || !pickGoods || !pickGoods(gifts))
        return false;
    if (!AddGoods(gifts.text(QStringLiteral("GoodsCode")), QString(), true, 100, 0, 1))
        return false;
    ++intSerialNo;
    return true;
}

} // namespace tavro::pos
