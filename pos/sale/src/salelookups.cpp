/*
 * Answers the till's questions during a sale: which card, sales assistant, voucher or earlier sale
 * line matches what was entered, and whether a card or return is acceptable. The look-ups read
 * through workConnection() and bind the entered values as parameters. Cards also have a local
 * copy, which FindCard in net mode and RefreshLocalCard both replace through KeepLocalCard.
 * ChangeCardPassword instead addresses the server and local connections directly, because it has
 * to update both.
 */
#include "tavro/pos/salelookups.h"
#include "tavro/pos/serverwrite.h"

#include "tavro/pos/posdata.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/passwordhash.h"
#include "tavro/platform/sqltext.h"
#include "tavro/services/passwords.h"
#include "tavro/services/retail.h"

namespace tavro::pos {

bool FindCard(const QString &text, Dataset &card)
{
    Connection &c = workConnection();
    card = c.query(QStringLiteral("SELECT * FROM QTCards WHERE CardsCode=?"), Params{text});
    // A card code match wins over a telephone match. If several cards share a number, the lowest
    // CardsCode is taken, so repeated look-ups give the same card.
    if (card.isEmpty())
        card = c.query(QStringLiteral("SELECT * FROM QTCards WHERE Telephone=? ORDER BY CardsCode LIMIT 1"), Params{text});
    card.first();
    if (!card.isEmpty() && Till().blnNetMode) {
        // The look-up still answers when the till's file cannot take the copy.
        try {
            Transaction t(DMFM().conClient);
            KeepLocalCard(DMFM().conClient, card);
            t.commit();
        } catch (const UserError &) {
        }
    }
    return !card.isEmpty();
}

// Replaces rows by delete and insert, using the server's field names as the column list. It opens
// no transaction itself, so a caller that needs both steps to succeed together must wrap it, as
// FindCard does. An empty dataset deletes nothing.
void KeepLocalCard(Connection &local, const Dataset &serverCard)
{
    // Matching on either key also removes a local row that holds the same CardNo under a different
    // CardsCode.
    for (int r = 0; r < serverCard.rowCount(); ++r)
        local.exec(QStringLiteral("DELETE FROM QTCards WHERE CardsCode=? OR CardNo=?"),
                   Params{serverCard.value(r, QStringLiteral("CardsCode")), serverCard.value(r, QStringLiteral("CardNo"))});
    ExecInsertForAllRows(local, BuildInsertSQL(local, QStringLiteral("QTCards"), serverCard.fieldNames()), serverCard);
}

// An empty code does nothing, and a code the server doesn't know leaves the existing local row in
// place.
void RefreshLocalCard(Connection &server, Connection &local, const QString &cardCode)
{
    if (!cardCode.isEmpty())
        KeepLocalCard(local, server.query(QStringLiteral("SELECT * FROM QTCards WHERE CardsCode=?"), Params{cardCode}));
}

QString CardRefusal(const Dataset &card, const QDate &today)
{
    // Tested first, so a stopped card gets this message whatever its dates say.
    if (card.toInt(QStringLiteral("StopFlag")) == 1)
        return QStringLiteral("对不起，您的卡号已经被停止使用了！");
    if (!card.isNull(QStringLiteral("BeginDate")) && card.toDateTime(QStringLiteral("BeginDate")).date() < today)
        return QStringLiteral("对不起，您的卡号已过期！");
    return {};
}

bool CheckCardPassword(const QString &code, const QString &password)
{
    return services::CheckCardPassword(workConnection(), passwordCopies(), code, password);
}

PasswordChange ChangeCardPassword(const QString &cardCode, const QString &oldPassword, const QString &newPassword, const QString &confirm)
{
    Connection &server = DMFM().conServer;
    const Dataset card = server.query(QStringLiteral("SELECT CardNo, Password FROM QTCards WHERE CardsCode=?"), Params{cardCode});
    const QVariant stored = card.isEmpty() ? QVariant() : card.value(0, QStringLiteral("Password"));
    // An unknown card gets the same message as a wrong password, and a NULL password is verified
    // as an empty string.
    if (card.isEmpty() || !VerifyPassword(stored.isNull() ? QString() : stored.toString(), oldPassword)) {
        tellHint(QStringLiteral("您输入旧密码不正确！"));
        return PasswordChange::Refused;
    }
    if (newPassword != confirm) {
        tellHint(QStringLiteral("您输入新密码与新密码确认不一致！"));
        return PasswordChange::Refused;
    }
    // One hash in both copies; a new change number lets the other tills fetch it for their offline checks.
    const QString hash = services::HashCardPassword(newPassword);
    Connection &local = DMFM().conClient;
    try {
        // Both updates come before the commit, so an error in either one skips it and the result
        // is Failed.
        ServerWrite write(true);
        server.exec(QStringLiteral("UPDATE QTCards SET Password=?, DownLogNo=? WHERE CardsCode=?"),
                    Params{hash, services::NextDownLogNo(server, QStringLiteral("QTCards")), cardCode});
        local.exec(QStringLiteral("UPDATE QTCards SET Password=? WHERE CardsCode=?"), Params{hash, cardCode});
        write.commit();
    } catch (const UserError &e) {
        PassServerLoss(e.text(), kCardPasswordNotDone);
        tellError(QStringLiteral("修改卡密码失败！原因：") + e.text(), QString());
        return PasswordChange::Failed;
    }
    return PasswordChange::Changed;
}

// The column name can't be a bound parameter, so it passes through checkedIdentifier before
// entering the SQL. A NULL StopFlag counts as not stopped.
Dataset OpenSalesAssistant(const QString &field, const QString &value)
{
    return workConnection().query(QStringLiteral("SELECT * FROM JBEmployee WHERE COALESCE(StopFlag,0)<>1 AND QTEmployeeFlag=1 AND %1=?")
                                      .arg(checkedIdentifier(field)),
                                  Params{value});
}

bool FindVoucher(const QString &code, Dataset &voucher, bool forExchange)
{
    // Both comparisons include zero, so the first and last day count; a NULL date excludes the
    // voucher.
    QString sql = QStringLiteral("SELECT * FROM QTVoucher WHERE VoucherCode=? AND DayDiff(GetDate(), BeginDate)<=0 AND DayDiff(GetDate(), EndDate)>=0");
    if (!Options().pCanExChangeVoucher)
        sql += QStringLiteral(" AND COALESCE(IsBack,'0')='0'");
    // With the option on, neither IsBack nor IsExChange is tested, even for an exchange.
    if (!Options().pCanExChangeVoucher && forExchange)
        sql += QStringLiteral(" AND COALESCE(IsExChange,0)=0");
    voucher = workConnection().query(sql, Params{code});
    voucher.first();
    return !voucher.isEmpty();
}

Dataset ReturnCandidates(const ReturnFilter &f)
{
    // The quantity test drops orders without detail lines despite the LEFT JOIN; ZS001 lines stay
    // even at zero quantity.
    QString sql = QStringLiteral(
        "SELECT a.OrderDate, b.*, c.GoodsCode, c.GoodsName, d.ColorName, e.SizeName, g.EmployeeCode, g.EmployeeName "
        "FROM QTSaleOrder a LEFT JOIN QTSaleOrderDetail b ON a.OrderNo=b.OrderNo LEFT JOIN JBGoods c ON b.GoodsNo=c.GoodsNo "
        "LEFT JOIN JBColor d ON d.ColorNo=b.ColorNo LEFT JOIN JBEmployee g ON a.EmployeeNo=g.EmployeeNo "
        "LEFT JOIN JBSize e ON e.SizeNo=b.SizeNo "
        "WHERE (COALESCE(b.Quantity,0)>0 OR c.GoodsCode='ZS001') AND a.StoreNo=? "
        "AND DayDiff(a.OrderDate, ?)<=0 AND DayDiff(a.OrderDate, ?)>=0");
    Params params{Till().strStoreNo, QDateTime(f.begin, QTime(0, 0)), QDateTime(f.end, QTime(0, 0))};
    // Each helper adds its condition and its value together, keeping placeholders and parameters
    // in the same order. Empty filters add neither.
    const auto like = [&](const QString &typed, const char *column) {
        if (typed.isEmpty())
            return;
        sql += QStringLiteral(" AND %1 LIKE ? ESCAPE '\\'").arg(QLatin1String(column));
        params << QStringLiteral("%") + sql::escapeLike(typed) + QStringLiteral("%");
    };
    const auto equal = [&](const QString &value, const char *column) {
        if (value.isEmpty())
            return;
        sql += QStringLiteral(" AND %1=?").arg(QLatin1String(column));
        params << value;
    };
    like(f.orderNo, "a.OrderNo");
    like(f.goodsCode, "c.GoodsCode");
    equal(f.goodsNo, "b.GoodsNo");
    equal(f.colorNo, "b.ColorNo");
    equal(f.sizeNo, "b.SizeNo");
    sql += QStringLiteral(" ORDER BY a.OrderDate DESC, b.OrderNo, b.SerialNo");
    return workConnection().query(sql, params);
}

bool WithinReturnPeriod(const QDateTime &sold, const QDateTime &now, int backDays)
{
    // Counts elapsed seconds, not calendar days: with backDays 7 the limit is 604800, so a sale at
    // 10:00 on the 1st qualifies until 10:00 on the 8th, inclusive. The 64-bit product avoids int
    // overflow for large day counts.
    return qint64(backDays) * 86400 >= sold.secsTo(now);
}

} // namespace tavro::pos
