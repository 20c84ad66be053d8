#include "tavro/pos/shift.h"

#include "tavro/pos/posdata.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/inifile.h"

#include <cmath>

namespace tavro::pos {

namespace {

const QString kShiftSection = QStringLiteral("SysSet");

QString dateTimeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

bool OpenShift(double boxAmount)
{
    TillState &t = Till();
    ShiftState &sh = Shift();
    QString number;
    NewQTBillNumber(QStringLiteral("OnOverOrder"), number);
    if (number.isEmpty()) {
        tellHint(QStringLiteral("取单号失败！"));
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    DMFM().conClient.exec(QStringLiteral("INSERT INTO QTOnOverOrder (OrderNo, ShopNo, CashierNo, OnTime, OnBoxAmount, SaleAmount, GetAmount, "
                                         "OverFlag, OverAmount) VALUES (?, ?, ?, ?, ?, 0, 0, 0, ?)"),
                          Params{number, t.strShopNo, t.strCashierNo, now, boxAmount, boxAmount});
    sh.strOnOverOrderNo = number;
    sh.intOverFlag = 0;
    sh.dtOnDate = now;
    sh.strOnOperatorNo = t.strCashierNo;
    IniFile ini(t.strIniFile);
    ini.WriteString(kShiftSection, QStringLiteral("OnOverOrderNo"), number);
    ini.WriteString(kShiftSection, QStringLiteral("OverFlag"), QStringLiteral("0"));
    ini.WriteString(kShiftSection, QStringLiteral("OnDate"), dateTimeText(now));
    ini.WriteString(kShiftSection, QStringLiteral("OnOperatorNo"), t.strCashierNo);
    return true;
}

QStringList CloseShift()
{
    ShiftState &sh = Shift();
    Connection &local = DMFM().conClient;
    local.exec(QStringLiteral("UPDATE QTOnOverOrder SET OverFlag=1, OverTime=? WHERE OrderNo=?"),
               Params{QDateTime::currentDateTime(), sh.strOnOverOrderNo});
    IniWriteString(Till().strIniFile, kShiftSection, QStringLiteral("OverFlag"), QStringLiteral("1"));
    sh.intOverFlag = 1;
    const Dataset d = local.query(QStringLiteral("SELECT * FROM QTOnOverOrder WHERE OrderNo=?"), Params{sh.strOnOverOrderNo});
    QStringList lines;
    if (d.isEmpty())
        return lines;
    for (const char *f : {"OnBoxAmount", "SaleAmount", "GetAmount", "OverAmount"})
        lines << d.text(QLatin1String(f));
    const double hours = d.toDateTime(QStringLiteral("OnTime")).secsTo(d.toDateTime(QStringLiteral("OverTime"))) / 3600.0;
    const double whole = std::floor(hours);
    lines << QStringLiteral("%1小时 %2分").arg(qint64(whole)).arg(qint64(std::floor((hours - whole) * 60)));
    for (const char *f : {"CashAmount", "CardAmount", "BankCardAmount", "Card1Amount", "WXAmount"})
        lines << d.text(QLatin1String(f));
    IniWriteString(Till().strIniFile, kShiftSection, QStringLiteral("OnverBoxAmount"), lines.at(3));
    return lines;
}

int SuspendedSaleCount()
{
    return DMFM().conClient.scalar(QStringLiteral("SELECT COUNT(*) FROM QTHalSaleOrder")).toInt();
}

void ClearSuspendedSales()
{
    Connection &local = DMFM().conClient;
    Transaction t(local);
    local.exec(QStringLiteral("DELETE FROM QTHalSaleOrderDetail"));
    local.exec(QStringLiteral("DELETE FROM QTHalSaleOrder"));
    t.commit();
}

} // namespace tavro::pos
