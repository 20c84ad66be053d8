/*
 * Keeps the till's shift: the QTOnOverOrder row in the local file is the record, ShiftState in
 * memory follows it, and the configuration file holds a copy. LoadShiftState brings the other two
 * in line with the row, OpenShift inserts it, AddShiftAmount adds takings to it and CloseShift
 * marks it over. Sales noted in QTShiftPending are counted by SettleShiftPending once the server
 * is found to hold them, which CloseShift tries before it closes the row.
 */
#include "tavro/pos/shift.h"

#include "tavro/database/money.h"

#include "tavro/services/figures.h"

#include "tavro/pos/posdata.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/inifile.h"

#include <QSet>

namespace tavro::pos {

namespace {

const QString kShiftSection = QStringLiteral("SysSet");

QString dateTimeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The configuration file's copy of the shift state, written after the till's file has it.
void writeShiftState()
{
    const ShiftState &sh = Shift();
    IniFile ini(Till().strIniFile);
    // A closed shift writes only OverFlag=1; the number, date and operator of the last shift stay
    // in the file.
    if (sh.shiftOpen()) {
        ini.WriteString(kShiftSection, QStringLiteral("OnOverOrderNo"), sh.strOnOverOrderNo);
        ini.WriteString(kShiftSection, QStringLiteral("OnDate"), dateTimeText(sh.dtOnDate));
        ini.WriteString(kShiftSection, QStringLiteral("OnOperatorNo"), sh.strOnOperatorNo);
    }
    ini.WriteString(kShiftSection, QStringLiteral("OverFlag"), sh.shiftOpen() ? QStringLiteral("0") : QStringLiteral("1"));
}

} // namespace

// Returns false after a hint, with nothing stored, when the float is out of range or no number is
// to be had. A float of 100 starts the row with OnBoxAmount and OverAmount both 100, as no cash
// has moved yet.
bool OpenShift(double boxAmount)
{
    TillState &t = Till();
    ShiftState &sh = Shift();
    // The float is money in the drawer: saved, printed and uploaded only as a figure.
    if (const QString fault = services::FigureRangeFault(QStringLiteral("钱箱金额"), boxAmount, {0}); !fault.isEmpty()) {
        tellHint(fault);
        return false;
    }
    QString number;
    NewQTBillNumber(QStringLiteral("OnOverOrder"), number);
    if (number.isEmpty()) {
        tellHint(QStringLiteral("取单号失败！"));
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    Connection &local = DMFM().conClient;
    // The shift row is the truth: committed first, the configuration file follows it.
    Transaction tx(local);
    local.exec(QStringLiteral("INSERT INTO QTOnOverOrder (OrderNo, ShopNo, CashierNo, OnTime, OnBoxAmount, SaleAmount, GetAmount, "
                              "OverFlag, OverAmount) VALUES (?, ?, ?, ?, ?, 0, 0, 0, ?)"),
               Params{number, t.strShopNo, t.strCashierNo, now, boxAmount, boxAmount});
    tx.commit();
    // Memory changes only after the commit, so a failed insert leaves the former shift state
    // standing.
    sh.strOnOverOrderNo = number;
    sh.intOverFlag = 0;
    sh.dtOnDate = now;
    sh.strOnOperatorNo = t.strCashierNo;
    writeShiftState();
    return true;
}

void LoadShiftState()
{
    Connection &local = DMFM().conClient;
    if (!local.isOpen())
        return;
    ShiftState &sh = Shift();
    // Should several rows be open, the latest OnTime wins, and the higher OrderNo on a tie.
    const Dataset open = local.query(QStringLiteral("SELECT OrderNo, CashierNo, OnTime FROM QTOnOverOrder WHERE OverFlag=0 "
                                                    "ORDER BY OnTime DESC, OrderNo DESC LIMIT 1"));
    const ShiftState before = sh;
    if (!open.isEmpty()) {
        sh.strOnOverOrderNo = open.text(QStringLiteral("OrderNo"));
        sh.intOverFlag = 0;
        sh.dtOnDate = open.toDateTime(QStringLiteral("OnTime"));
        sh.strOnOperatorNo = open.text(QStringLiteral("CashierNo"));
    } else {
        // Only the flag changes here; the number and operator already in memory are kept.
        sh.intOverFlag = 1;
    }
    if (sh.intOverFlag != before.intOverFlag || sh.strOnOverOrderNo != before.strOnOverOrderNo || sh.strOnOperatorNo != before.strOnOperatorNo)
        writeShiftState();
}

// Opens no transaction itself: its two or three updates hold together only inside the caller's, as
// in SettleShiftPending. With a float of 100 and nothing sold, adding 50 to CashAmount with
// alsoSales gives CashAmount 50, SaleAmount 50 and OverAmount 150.
void AddShiftAmount(const QString &shiftNo, const QString &field, double amount, bool alsoSales)
{
    Connection &local = DMFM().conClient;
    // A column name cannot be bound as a parameter, so it is checked before it goes into the SQL
    // text.
    const QString f = checkedIdentifier(field);
    // The shift's figures are sums of money: each kept on the money grid.
    const auto add = [&](const QString &column) {
        local.exec(QStringLiteral("UPDATE QTOnOverOrder SET %1=%2 WHERE OrderNo=?").arg(column, db::moneyOnGridSql(QStringLiteral("COALESCE(%1,0)+?").arg(column))),
                   Params{amount, shiftNo});
    };
    add(f);
    if (alsoSales)
        add(QStringLiteral("SaleAmount"));
    // Worked out afresh from the row, not added to, so it follows from the stored figures; card
    // and other payments do not move it.
    local.exec(QStringLiteral("UPDATE QTOnOverOrder SET OverAmount=%1 WHERE OrderNo=?")
                   .arg(db::moneyOnGridSql(QStringLiteral("COALESCE(OnBoxAmount,0)+COALESCE(CashAmount,0)-COALESCE(GetAmount,0)"))),
               Params{shiftNo});
}

void SettleShiftPending()
{
    if (!Till().blnNetMode)
        return;
    Connection &local = DMFM().conClient;
    const Dataset pending = local.query(QStringLiteral("SELECT * FROM QTShiftPending ORDER BY OrderNo"));
    // Past this point there is at least one number, so the IN list below is never empty.
    if (pending.isEmpty())
        return;
    Params numbers;
    QStringList marks;
    for (int r = 0; r < pending.rowCount(); ++r) {
        numbers << pending.value(r, QStringLiteral("OrderNo"));
        marks << QStringLiteral("?");
    }
    // The server is asked before the local transaction begins, so a failing query leaves all notes
    // in place.
    const Dataset found =
        DMFM().conServer.query(QStringLiteral("SELECT OrderNo FROM QTSaleOrder WHERE OrderNo IN (%1)").arg(marks.join(u',')), numbers);
    QSet<QString> saved;
    for (int r = 0; r < found.rowCount(); ++r)
        saved.insert(found.value(r, QStringLiteral("OrderNo")).toString());
    // Amounts and deleted notes commit together; apart, a stop between them could count a sale
    // twice or lose it.
    Transaction t(local);
    for (int r = 0; r < pending.rowCount(); ++r) {
        const QString orderNo = pending.value(r, QStringLiteral("OrderNo")).toString();
        if (saved.contains(orderNo)) {
            for (const char *f : {"CashAmount", "CardAmount", "BankCardAmount", "Card1Amount", "WXAmount"}) {
                const double v = pending.value(r, QString::fromLatin1(f)).toDouble();
                if (v != 0)
                    AddShiftAmount(pending.value(r, QStringLiteral("ShiftNo")).toString(), QString::fromLatin1(f), v, true);
            }
        }
        // Runs for notes the server does not have as well: those go without being added to the
        // shift.
        local.exec(QStringLiteral("DELETE FROM QTShiftPending WHERE OrderNo=?"), Params{orderNo});
    }
    t.commit();
}

QString ShiftDurationText(qint64 seconds)
{
    // Counted in whole minutes: hours as a fraction lose a minute to rounding (61 minutes gave
    // "1小时 0分").
    const qint64 minutes = qMax<qint64>(0, seconds) / 60;
    return QStringLiteral("%1小时 %2分").arg(minutes / 60).arg(minutes % 60);
}

// Returns ten texts in a fixed order: four drawer and sales figures, the duration, then five
// payment kinds. The list is empty when the shift's row is not found, though the state is marked
// closed by then.
QStringList CloseShift()
{
    ShiftState &sh = Shift();
    Connection &local = DMFM().conClient;
    // The summary counts every sale the server has; a server out of reach leaves the notes for
    // the next settlement and does not stop the handover.
    try {
        SettleShiftPending();
    } catch (const UserError &) {
    }
    {
        Transaction tx(local);
        local.exec(QStringLiteral("UPDATE QTOnOverOrder SET OverFlag=1, OverTime=? WHERE OrderNo=?"),
                   Params{QDateTime::currentDateTime(), sh.strOnOverOrderNo});
        tx.commit();
    }
    sh.intOverFlag = 1;
    writeShiftState();
    const Dataset d = local.query(QStringLiteral("SELECT * FROM QTOnOverOrder WHERE OrderNo=?"), Params{sh.strOnOverOrderNo});
    QStringList lines;
    if (d.isEmpty())
        return lines;
    for (const char *f : {"OnBoxAmount", "SaleAmount", "GetAmount", "OverAmount"})
        lines << d.text(QLatin1String(f));
    lines << ShiftDurationText(d.toDateTime(QStringLiteral("OnTime")).secsTo(d.toDateTime(QStringLiteral("OverTime"))));
    for (const char *f : {"CashAmount", "CardAmount", "BankCardAmount", "Card1Amount", "WXAmount"})
        lines << d.text(QLatin1String(f));
    // Index 3 is OverAmount, the fourth name in the first loop above; a change to that order must
    // be followed here.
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
    // Details go before their headers, and in one transaction, so no stop leaves one without the
    // other.
    local.exec(QStringLiteral("DELETE FROM QTHalSaleOrderDetail"));
    local.exec(QStringLiteral("DELETE FROM QTHalSaleOrder"));
    t.commit();
}

} // namespace tavro::pos
