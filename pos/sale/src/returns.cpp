/*
 * Takes goods back by adding lines with negative quantity to the current sale. CheckReturnOrder
 * tests the earlier order against the employee and card already on the sale, then carries both
 * over. LoadReturnLines fetches one line of that order and AppendReturnLines books it. The sale's
 * totals are not recalculated here, so RecalcSaleTotals has to follow.
 */
#include "tavro/pos/haltsale.h"
#include "tavro/pos/sale.h"

#include "tavro/pos/posdata.h"
#include "tavro/platform/connection.h"

namespace tavro::pos {

// An unknown order gives false without a message; the other refusals tell the cashier why. An
// order without a card succeeds as soon as the employee is settled.
bool SaleEngine::CheckReturnOrder(const QString &orderNo)
{
    Connection &c = workConnection();
    const Dataset earlier = c.query(QStringLiteral("SELECT * FROM QTSaleOrder WHERE OrderNo=?"), Params{orderNo});
    if (earlier.isEmpty())
        return false;
    const QString employee = earlier.text(QStringLiteral("EmployeeNo"));
    const QString card = earlier.text(QStringLiteral("CardCode"));
    // The employee must match only once the sale has lines, as the header holds one employee for
    // all of them.
    if (dtsDetail.rowCount() > 0 && employee != dtsMain.value(0, QStringLiteral("EmployeeNo")).toString()) {
        tellHint(QStringLiteral("退货的导购员不是同一个人"));
        return false;
    }
    const QString attached = dtsMain.value(0, QStringLiteral("CardCode")).toString();
    // With no card attached yet, the earlier order's card is taken over.
    if (!attached.isEmpty() && attached != card) {
        tellHint(QStringLiteral("该单不是您所选会员卡消费的单，请重新选择！"));
        return false;
    }
    SaleValues &sv = CurrentSale();
    if (!employee.isEmpty()) {
        const Dataset e = c.query(QStringLiteral("SELECT EmployeeNo, EmployeeCode, EmployeeName FROM JBEmployee WHERE EmployeeNo=?"), Params{employee});
        dtsMain.setValue(0, QStringLiteral("EmployeeNo"), employee);
        sv.strEmployeeNo = employee;
        // An employee no longer on file keeps the number, with code and name blank.
        sv.strEmployeeCode = e.isEmpty() ? QString() : e.text(QStringLiteral("EmployeeCode"));
        sv.strEmployeeName = e.isEmpty() ? QString() : e.text(QStringLiteral("EmployeeName"));
    }
    if (card.isEmpty())
        return true;
    Dataset found = c.query(QStringLiteral("SELECT * FROM QTCards WHERE CardsCode=?"), Params{card});
    // The order may hold a telephone number in place of the card code. The header later gets the
    // code from the card record found.
    if (found.isEmpty())
        found = c.query(QStringLiteral("SELECT * FROM QTCards WHERE Telephone=?"), Params{card});
    if (found.isEmpty()) {
        tellHint(QStringLiteral("你选择的但对应会员卡号不存在！"));
        return false;
    }
    if (found.toInt(QStringLiteral("StopFlag")) == 1) {
        tellHint(QStringLiteral("对不起，您的卡号已经被停止使用了！"));
        return false;
    }
    AttachCardValues(found);
    // The return carries the card, so that saving it takes back the points (and the stored value
    // the card paid) the earlier sale booked.
    dtsMain.setValue(0, QStringLiteral("CardCode"), sv.strCardCode);
    // Set here because AttachCardValues does not supply the balance.
    sv.fltCardBalance = found.toDouble(QStringLiteral("Amount"));
    sv.fltGiftPointsUsed = 0;
    return true;
}

void SaleEngine::LoadReturnLines(const QString &orderNo, int serialNo)
{
    if (orderNo.isEmpty() || serialNo <= 0)
        return;
    AppendReturnLines(workConnection().query(
        QStringLiteral("SELECT a.*, b.GoodsCode, b.BarCode, b.ProduceArea, b.GoodsName AS GoodsNAme, b.Model, b.BaseUnit, b.MinSPrice, "
                       "c.ColorCode, c.ColorName, d.SizeCode, d.SizeName FROM QTSaleOrderDetail a "
                       "LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo LEFT JOIN JBColor c ON a.ColorNo=c.ColorNo "
                       "LEFT JOIN JBSize d ON a.SizeNo=d.SizeNo WHERE a.OrderNo=? AND a.SerialNo=? ORDER BY a.SerialNo"),
        Params{orderNo, serialNo}));
}

void SaleEngine::AppendReturnLines(const Dataset &source)
{
    const QStringList fields = dtsDetail.fieldNames();
    for (int r = 0; r < source.rowCount(); ++r) {
        dtsDetail.append();
        for (const QString &f : fields) {
            if (source.hasField(f))
                dtsDetail.setValue(f, source.value(r, f));
        }
        // Two pieces sold become -2. Price and discount are kept from the earlier line, so the
        // amount turns negative by itself.
        dtsDetail.setValue(QStringLiteral("Quantity"), -source.value(r, QStringLiteral("Quantity")).toDouble());
        // These fields are written after the copy loop, which has just brought in the earlier
        // order's own number and serial.
        dtsDetail.setValue(QStringLiteral("OrderNo"), dtsMain.value(0, QStringLiteral("OrderNo")));
        // PointsBaseOfLines looks for this mark at the start of the memo to tell a returned
        // promotion line from a rebate.
        dtsDetail.setValue(QStringLiteral("Memo"), kReturnMark + source.value(r, QStringLiteral("OrderNo")).toString());
        dtsDetail.setValue(QStringLiteral("SerialNo"), intSerialNo);
        dtsDetail.post();
        updateLineAmounts(dtsDetail.recNo());
        ++intSerialNo;
    }
}

} // namespace tavro::pos
