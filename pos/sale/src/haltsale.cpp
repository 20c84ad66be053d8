/*
 * Parks an unfinished sale in the till's local database and brings it back later. SaveHaltSale
 * copies header and lines into the two hold tables; ResumeHaltSale reads them, restores employee
 * and card into the shared CurrentSale values, deletes the held rows and refills the engine's
 * lines. The reading has to come before the deletion, since the lines and the gift points are
 * taken from those rows. AttachCardValues, which turns a card record into the sale's discount
 * settings, also serves returns.
 */
#include "tavro/pos/haltsale.h"

#include "tavro/pos/posdata.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/shift.h"
#include "tavro/platform/connection.h"

namespace tavro::pos {

// Reads the card's current row and overwrites the card part of CurrentSale. The balance and the
// gift points used are not set here, so a caller that needs them sets them itself.
void AttachCardValues(const Dataset &card)
{
    SaleValues &sv = CurrentSale();
    sv.strCardCode = card.text(QStringLiteral("CardsCode"));
    sv.strCardHolder = card.text(QStringLiteral("HolderNAme"));
    sv.fltCardSaleTotal = card.toDouble(QStringLiteral("TotalSaleAmount"));
    sv.fltCardPoints = card.toDouble(QStringLiteral("PointTotal"));
    // Kind 2 is the stored-value card, the one for which WriteCheckoutPayments fills CardAmount.
    sv.intCardKind = card.text(QStringLiteral("CardType")) == QStringLiteral("储值卡") ? 2 : 1;
    sv.strCardSalesType = card.text(QStringLiteral("SalesType"));
    // Discounts are the percentage still paid, so 100 means no reduction. Member-price cards get
    // 100 because their advantage lies in the price itself.
    if (sv.strCardSalesType == QStringLiteral("会员价消费")) {
        sv.intDiscountMode = 2;
        sv.fltCardDiscount = 100;
    } else if (sv.strCardSalesType == QStringLiteral("累计积分折扣")) {
        sv.intDiscountMode = 1;
        sv.fltCardDiscount = GetCardDiscountByAmount(sv.fltCardPoints);
    } else if (sv.strCardSalesType == QStringLiteral("积分兑换礼品")) {
        sv.intDiscountMode = 0;
    } else {
        sv.intDiscountMode = 1;
        const double d = card.toDouble(QStringLiteral("Discount"));
        // A discount of 0 on the card means none was set. Taken literally it would make the goods
        // free, so it becomes 100.
        sv.fltCardDiscount = d == 0 ? 100 : d;
    }
}

// Reports a failure to the cashier and returns false; the sale passed in is const and stays as it
// was.
bool SaveHaltSale(const SaleEngine &sale)
{
    if (sale.dtsMain.rowCount() >= 2) {
        tellError(QStringLiteral("主表记录有多条，保存失败！"));
        return false;
    }
    Connection &local = DMFM().conClient;
    // The points the sale has spent on gifts go with it, so that its resumption spends them again.
    Dataset header = sale.dtsMain;
    // Written to the local copy, because the figure lives in CurrentSale and not in the engine's
    // header.
    if (header.rowCount() == 1)
        header.setValue(0, QStringLiteral("GiftPoints"), CurrentSale().fltGiftPointsUsed);
    const Dataset &held = header;
    try {
        // Header and lines share one transaction and are committed together, so that a held header
        // does not end up without its lines.
        Transaction t(local);
        for (const auto &[table, rows] : {std::pair{QStringLiteral("QTHalSaleOrder"), &held},
                                          std::pair{QStringLiteral("QTHalSaleOrderDetail"), &sale.dtsDetail}}) {
            const QString sql = BuildInsertSQL(local, table, rows->fieldNames());
            if (!sql.isEmpty())
                ExecInsertForAllRows(local, sql, *rows);
        }
        t.commit();
    } catch (const UserError &e) {
        tellError(QStringLiteral("挂单失败！原因：") + e.text(), QString());
        return false;
    }
    return true;
}

// Employee values are restored first and stand even if the order has no card or the card is no
// longer found. The order comes from the local database, the card from the working connection.
void RestoreHaltSaleHeader(const QString &orderNo)
{
    SaleValues &sv = CurrentSale();
    Connection &local = DMFM().conClient;
    const Dataset h = local.query(QStringLiteral("SELECT a.*, b.EmployeeCode, b.EmployeeName FROM QTHalSaleOrder a "
                                                 "LEFT JOIN JBEmployee b ON a.EmployeeNo=b.EmployeeNo WHERE a.OrderNo=?"),
                                  Params{orderNo});
    if (h.isEmpty())
        return;
    sv.strEmployeeNo = h.text(QStringLiteral("EmployeeNo"));
    sv.strEmployeeCode = h.text(QStringLiteral("EmployeeCode"));
    sv.strEmployeeName = h.text(QStringLiteral("EmployeeName"));
    const QString code = h.text(QStringLiteral("CardCode"));
    if (code.isEmpty())
        return;
    const Dataset card = workConnection().query(QStringLiteral("SELECT * FROM QTCards WHERE CardsCode=?"), Params{code});
    if (card.isEmpty())
        return;
    AttachCardValues(card);
    sv.fltGiftPointsUsed = GiftPointsOfOrder(h, QStringLiteral("QTHalSaleOrder"), QStringLiteral("QTHalSaleOrderDetail"), orderNo);
}

// Returns false when nothing is held, no picker is set or nothing was chosen. The engine needs its
// header row already, since number and date are written to row 0.
bool ResumeHaltSale(SaleEngine &sale, const HaltSalePicker &pick)
{
    Connection &local = DMFM().conClient;
    const Dataset list = local.query(QStringLiteral("SELECT OrderNo, OrderDate, Amount FROM QTHalSaleOrder ORDER BY OrderNo"));
    QString number;
    if (list.isEmpty() || !pick || !pick(list, number) || number.isEmpty()) {
        sale.intSerialNo = 1;
        return false;
    }
    const Dataset lines = local.query(
        QStringLiteral("SELECT a.*, b.GoodsCode, b.BarCode AS GoodsBarCode, b.ProduceArea, b.GoodsName AS GoodsNAme, b.Model, b.BaseUnit, b.MinSPrice, "
                       "c.ColorCode, c.ColorName, d.SizeCode, d.SizeName FROM QTHalSaleOrderDetail a "
                       "LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo LEFT JOIN JBColor c ON a.ColorNo=c.ColorNo "
                       "LEFT JOIN JBSize d ON a.SizeNo=d.SizeNo WHERE a.OrderNo=? ORDER BY a.SerialNo"),
        Params{number});
    RestoreHaltSaleHeader(number);
    try {
        // The held rows go before any line is appended. If the deletion fails no lines are taken
        // over, so the same order is not both held and on the screen.
        Transaction t(local);
        local.exec(QStringLiteral("DELETE FROM QTHalSaleOrderDetail WHERE OrderNo=?"), Params{number});
        local.exec(QStringLiteral("DELETE FROM QTHalSaleOrder WHERE OrderNo=?"), Params{number});
        t.commit();
    } catch (const UserError &) {
        return false;
    }
    // The sale keeps the number it was held under but takes the time of its resumption.
    sale.dtsMain.setValue(0, QStringLiteral("OrderNo"), number);
    sale.dtsMain.setValue(0, QStringLiteral("OrderDate"), QDateTime::currentDateTime());
    // Columns are matched by name. Those the engine does not know, such as GoodsBarCode, are left
    // out of this loop.
    const QStringList fields = sale.dtsDetail.fieldNames();
    for (int r = 0; r < lines.rowCount(); ++r) {
        sale.dtsDetail.append();
        for (const QString &f : fields) {
            if (lines.hasField(f))
                sale.dtsDetail.setValue(f, lines.value(r, f));
        }
        // The barcode the line was scanned by; lines suspended before it was kept show the goods'.
        if (sale.dtsDetail.value(sale.dtsDetail.recNo(), QStringLiteral("BarCode")).toString().isEmpty())
            sale.dtsDetail.setValue(QStringLiteral("BarCode"), lines.value(r, QStringLiteral("GoodsBarCode")));
        // The line's display name carries its marker as it did when it was rung up.
        sale.dtsDetail.setValue(QStringLiteral("GoodsNAme"), lines.value(r, QStringLiteral("GoodsNAme")).toString()
                                                                 + priceKindMarker(lines.value(r, QStringLiteral("PriceFlag")).toInt()));
        sale.dtsDetail.setValue(QStringLiteral("OrderNo"), number);
        // Lines are numbered afresh from the engine's counter: held numbers 1, 2, 4 become 1, 2, 3
        // when it stands at 1.
        sale.dtsDetail.setValue(QStringLiteral("SerialNo"), sale.intSerialNo);
        sale.dtsDetail.post();
        ++sale.intSerialNo;
    }
    return true;
}

bool HasHaltSales()
{
    return SuspendedSaleCount() > 0;
}

// Turns the UserError of the clearing into a message and false, so callers need only test the
// result.
bool ClearHaltSales()
{
    try {
        ClearSuspendedSales();
    } catch (const UserError &e) {
        tellError(QStringLiteral("清除挂单失败！原因：") + e.text(), QString());
        return false;
    }
    return true;
}

} // namespace tavro::pos
