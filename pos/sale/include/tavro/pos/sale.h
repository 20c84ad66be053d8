#pragma once

// The sale being rung up: one header record and its lines held in memory (no widgets), the
// current-sale values of card and assistant, the price search, the line pricing rule, the
// promotion pass and the totals. The sale screen binds dtsMain and dtsDetail and sends keys;
// everything that decides money happens here.

#include "tavro/platform/dataset.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace tavro::pos {

// ---- current-sale values (program-wide; cleared when a sale starts)
struct SaleValues {
    QString strEmployeeNo, strEmployeeCode, strEmployeeName;
    QString strCardCode, strCardHolder;
    double fltCardSaleTotal = 0;
    int intCardKind = 0;            // 0 none, 1 member card, 2 stored-value card
    QString strCardSalesType;
    double fltCardDiscount = 100;
    int intDiscountMode = 0;        // 0 per line, 1 one percentage for all lines, 2 member prices
    double fltCardPoints = 0;
    double fltCardBalance = 0;
    double fltGiftPointsUsed = 0;
    double fltNoPointAmount = 0;
    double fltDiscountTotal = 0;
    double fltScreenQty = 0, fltScreenAmount = 0, fltScreenReceived = 0, fltScreenChange = 0;
};
SaleValues &CurrentSale();
void ClearCurrentSale();

// Price kinds (PriceFlag) and the markers they write.
enum PriceKind { PriceOrdinary = 0, PriceSpecial = 1, PriceMember = 2, PriceBargain = 3, PriceGift = 11 };
QString priceKindMarker(int kind);

// Promotion kinds of a line besides the promotion orders' own 1..10.
constexpr int kNoPromotion = -1;
constexpr int kPromotionLine = -2;
// The rebate pseudo goods of the back office.
inline const QString kRebateGoodsCode = QStringLiteral("ZS001");
// The memo of a line taken back, followed by the earlier sale's number.
inline const QString kReturnMark = QStringLiteral("退：");

// Quantity x price x discount / 100 read back through a fixed-point text of `decimals` places,
// as the receipts and the stored rows show it.
double RoundAmount(double value, int decimals);
double LineAmount(double quantity, double price, double discount);   // [Options] AmountPoint

struct TillOptions;
// The amount of a sale's lines that earns points, by the options that leave lines out (促销商品不积分,
// 会员价销售不积分). The lines a promotion added earn in the share its goods earn; the lines sold
// earn nothing below nothing, and only lines taken back ("退：", or sold at a negative quantity)
// take points back.
double PointsBaseOfLines(const Dataset &lines, const TillOptions &opt);
// What a saved sale earns points on: its paid amount less the amount earning none, where the
// round-off of checkout (amount to realAmount) never turns a sale's points into a loss or a
// return's into a gain.
double PointsBaseOfSale(double amount, double realAmount, double noPointAmount);

// ---- prices (on the work-mode connection)
double GetPriceByStoreLevel(const QString &goodsNo);
// The points discount band holding points; 100 when none holds them.
double GetCardDiscountByAmount(double points);
// The unit price of goodsNo for quantity more pieces, with its kind (0, 1 or 2); may switch off an
// exhausted special or count pieces sold at it in the goods row. dtsMain gives the card,
// dtsDetail the pieces of the goods already on the sale.
double GetSalePrice(const QString &goodsNo, const Dataset &dtsMain, const Dataset &dtsDetail, int &priceKind,
                    double quantity, double unitRate);
// The approved promotion in force today at the till's store that goodsNo belongs to; record holds
// the promotion goods line with its order's CXFlag, CXQty, GiftQty, AddMoney and StoreNoList.
bool FindActivePromotion(const QString &goodsNo, QString &orderNo, int &kind, Dataset &record);

// ---- goods lookup
// The searches by colour-and-size barcode (scanner prefix and suffix trimmed by FirstLen/LastLen),
// goods barcode, code, exact name, then partial match, on conn; the first that finds rows wins.
Dataset FindGoods(const QString &text, bool onServer);
// The goods of one promotion order, as goods rows.
Dataset OpenPromotionGoods(const QString &orderNo);
// Stock of one goods, colour and size in the till's store on the server; 0 without a row.
double GetStockQtyColorSize(const QString &goodsNo, const QString &colorNo, const QString &sizeNo);

// ---- the sale
class SaleEngine {
public:
    SaleEngine();

    Dataset dtsMain;     // exactly one header record
    Dataset dtsDetail;   // the lines, with their display columns
    int intSerialNo = 1;
    double fltTotalQty = 0;

    // What the sale asks of the cashier; the sale screen installs its pickers and questions.
    // pickGoods: several goods rows, choose one (make it current); false when closed.
    std::function<bool(Dataset &rows)> pickGoods;
    // pickColorSize: type 1 colour, 2 size, of a group; fills number and name, false when none chosen.
    std::function<bool(int type, const QString &groupNo, const QString &goodsName, QString &no, QString &name)> pickColorSize;
    // ask: a Yes/No question.
    std::function<bool(const QString &question)> ask;
    // showDue: the amount due for the customer display.
    std::function<void(double amount)> showDue;

    // Starts an empty sale with a new number from the till's sale sequence (or the one given).
    void NewSale(const QString &orderNo = QString());

    // Looks text up (server when connected, else the local file), fixes colour and size and adds
    // or merges a line. False when nothing was added.
    bool AddGoods(const QString &text, const QString &cxOrderNo = QString(), bool gift = false, double discount = 100,
                  double price = 0, double quantity = 1);
    // Adds or merges one line from the current row of a goods row dataset.
    void AppendSaleLine(const Dataset &goods, const QString &cxOrderNo, bool gift, double discount, double price,
                        double quantity);

    // Edits of a line (row index in dtsDetail); each keeps Amount and CKAmount current and recalculates.
    void SetQuantity(int row, double quantity);
    void SetPrice(int row, double price);
    void SetDiscount(int row, double discount);
    // The gift key: the line becomes a gift at price 0.
    void SetGift(int row);
    void DeleteLine(int row);
    // One percentage on every line.
    void SetWholeDiscount(double discount);

    // Rebuilds the promotion work table, runs the promotion pass and writes the header totals.
    void RecalcSaleTotals();
    void ApplyDiscountPromotion(const QString &orderNo, double discount);

    // A gift goods for the attached card's points, as a gift line ("【礼品】"); the points leave
    // the card when the sale is saved. False when nothing was added ("积分点不够！" when short).
    bool ExchangePointsForGift();

    // Returns against an earlier sale: the earlier sale must have this sale's assistant (when this
    // sale has lines) and card (when one is attached); its assistant and card become this sale's.
    bool CheckReturnOrder(const QString &orderNo);
    // One line of an earlier sale appended as a return line at its price and discount.
    void LoadReturnLines(const QString &orderNo, int serialNo);
    void AppendReturnLines(const Dataset &source);

    // Takes the attached card off the sale: its member prices and discount leave the lines and the
    // card values are cleared. Refused (UserError) while gifts for its points are on the sale.
    void DetachCard();

    double amount() const;       // header Amount
    double realAmount() const;   // header RealAmount

    // Writes one line's Amount and CKAmount from its quantity, price and discount.
    void updateLineAmounts(int row);

private:
    void AddToPromotionTemp(int row, bool given, int kind);
    void ApplyGiftPromotions(double &adjustment);
    bool AddPromotionGift();
    bool fixColorSize(Dataset &goods);
};

} // namespace tavro::pos
