#include "tavro/links/sms.h"

#include "tavro/core/config.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/scrambler.h"
#include "tavro/platform/usererror.h"

namespace tavro::links {

bool OpenCentralSmsDb(Connection &conn)
{
    try {
        return core::ConnectCentralSite(conn, core::CentralSite::A, false);
    } catch (const UserError &e) {
        qWarning("SMS service database not reached: %s", qUtf8Printable(e.text()));
        return false;
    }
}

QStringList SplitSmsText(const QString &text, const QString &sign)
{
    QStringList parts;
    QString rest = text;
    while (rest.size() + sign.size() > kSmsPartLength) {
        parts << rest.left(kSmsPartLength);
        rest = rest.mid(kSmsPartLength);
    }
    if (!rest.isEmpty())
        parts << rest + QLatin1Char('[') + sign + QLatin1Char(']');
    return parts;
}

SmsAccount ReadSmsAccount(Connection &account)
{
    const Dataset row = account.query(QStringLiteral("SELECT CmpName, CmpPassword, Sign FROM SMSet LIMIT 1"));
    SmsAccount a;
    if (row.isEmpty())
        return a;
    a.user = row.text(QStringLiteral("CmpName"));
    a.password = UnscrambleText(row.text(QStringLiteral("CmpPassword")));
    a.sign = row.text(QStringLiteral("Sign"));
    return a;
}

void WriteSmsAccount(Connection &account, const SmsAccount &a)
{
    const Params values{a.user, ScrambleText(a.password), a.sign};
    account.begin();
    try {
        if (account.exec(QStringLiteral("UPDATE SMSet SET CmpName=?, CmpPassword=?, Sign=?"), values) == 0)
            account.exec(QStringLiteral("INSERT INTO SMSet (CmpName, CmpPassword, Sign) VALUES (?, ?, ?)"), values);
        account.commit();
    } catch (...) {
        account.rollback();
        throw;
    }
}

namespace {

SmsBalance balanceOf(const Dataset &row)
{
    SmsBalance b;
    if (row.isEmpty())
        return b;
    b.found = true;
    b.amount = row.toDouble(QStringLiteral("Amount"));
    b.price = row.toDouble(QStringLiteral("Price"));
    b.quantity = row.toDouble(QStringLiteral("Quantity"));
    return b;
}

} // namespace

SmsBalance ReadSmsBalance(Connection &sms, const QString &user, const QString &password)
{
    return balanceOf(sms.query(QStringLiteral("Select Amount, Price, Quantity From SMUser where UserName=? And Psw=?"), {user, password}));
}

int SmsMessagesNeeded(Connection &account, int textLength)
{
    int n = account
                .scalar(QStringLiteral("SELECT COUNT(*) FROM SMOrderMember a LEFT JOIN SMOrder b ON a.OrderNo=b.OrderNo "
                                       "WHERE COALESCE(b.CheckFlag,0)=0"))
                .toInt();
    if (textLength > kSmsPartLength)
        n *= textLength / kSmsPartLength + 1;
    return n;
}

bool SmsBalanceCovers(const SmsBalance &b, int n)
{
    return b.quantity >= n || b.price * n <= b.amount;
}

namespace {

[[noreturn]] void refuse(const QString &text)
{
    throw DbError(text, DbError::Kind::Refused);
}

// Every part of every recipient with a number, in one transaction of the SMS database.
void queueParts(Connection &account, Connection &sms, const QString &orderNo, const SmsAccount &a)
{
    const Dataset rows = account.query(
        QStringLiteral("SELECT a.Telephone, b.Memo, CASE b.TypeNo WHEN '即时发送' THEN 0 ELSE 1 END AS DingShi, "
                       "COALESCE(b.TimingDate, GetDate()) AS SendTime, a.OrderNo, a.SerialNo FROM SMOrderMember a "
                       "LEFT JOIN SMOrder b ON a.OrderNo=b.OrderNo WHERE a.OrderNo=? AND COALESCE(a.Telephone,'')<>'' ORDER BY a.SerialNo"),
        {orderNo});
    try {
        sms.begin();
        Connection::Statement insert(sms, QStringLiteral("INSERT INTO SMSent (UserName, SendPhone, MSG, DingShi, Status, SendTime, OrderNo, SerailNo) "
                                                         "VALUES (?, ?, ?, ?, 0, ?, ?, ?)"));
        for (int r = 0; r < rows.rowCount(); ++r) {
            for (const QString &part : SplitSmsText(rows.value(r, QStringLiteral("Memo")).toString(), a.sign))
                insert.exec({a.user, rows.value(r, QStringLiteral("Telephone")), part, rows.value(r, QStringLiteral("DingShi")).toInt(),
                             rows.value(r, QStringLiteral("SendTime")), orderNo, rows.value(r, QStringLiteral("SerialNo")).toInt()});
        }
        sms.commit();
    } catch (const std::exception &e) {
        if (sms.inTransaction())
            sms.rollback();
        qWarning("SMS queueing failed: %s", e.what());
        refuse(QStringLiteral("发送信息失败，可能网络连接异常！。"));
    }
}

} // namespace

void ApproveSmsOrder(Connection &account, Connection &sms, const QString &orderNo, const QString &checkMan)
{
    const Dataset header = account.query(QStringLiteral("SELECT Memo, CheckFlag FROM SMOrder WHERE OrderNo=?"), {orderNo});
    if (header.isEmpty())
        refuse(QStringLiteral("空单不能审核！"));
    if (header.toInt(QStringLiteral("CheckFlag")) != 0)
        refuse(QStringLiteral("该单已审核，不能再次审核。"));
    const SmsAccount a = ReadSmsAccount(account);
    if (a.user.isEmpty() || a.sign.isEmpty())
        refuse(QStringLiteral("请先设置用户名与帐户。"));
    const int length = int(header.text(QStringLiteral("Memo")).size() + a.sign.size());
    const SmsBalance b = balanceOf(sms.query(QStringLiteral("Select Amount, Price, Quantity From SMUser Where UserName=?"), {a.user}));
    if (!b.found || !SmsBalanceCovers(b, SmsMessagesNeeded(account, length)))
        refuse(QStringLiteral("余额不足，请及时充值！。"));

    // The stamp claims the document (one workstation wins), then the parts are queued; a queueing
    // that fails takes the stamp back. The account database is not held locked while the gateway
    // is written.
    if (account.exec(QStringLiteral("UPDATE SMOrder SET CheckFlag=1, CheckMan=?, CheckDate=GetDate() WHERE OrderNo=? AND COALESCE(CheckFlag,0)=0"),
                     {checkMan, orderNo}) == 0)
        refuse(QStringLiteral("该单已审核，不能再次审核。"));
    try {
        queueParts(account, sms, orderNo, a);
    } catch (...) {
        UnapproveSmsOrder(account, orderNo);
        throw;
    }
}

void UnapproveSmsOrder(Connection &account, const QString &orderNo)
{
    account.exec(QStringLiteral("UPDATE SMOrder SET CheckFlag=0, CheckMan=NULL, CheckDate=NULL WHERE OrderNo=?"), {orderNo});
}

void RefreshSmsStatus(Connection &account, Connection &sms, const QString &user, const QString &orderNo)
{
    const Dataset rows = sms.query(QStringLiteral("SELECT OrderNo, SerailNo, Status, memo FROM SMSent WHERE UserName=? AND OrderNo=? "
                                                  "AND COALESCE(SerailNo,0)<>0 AND (COALESCE(Status,0)<>0 OR COALESCE(memo,'')<>'')"),
                                   {user, orderNo});
    if (rows.isEmpty())
        return;
    account.begin();
    try {
        for (int r = 0; r < rows.rowCount(); ++r)
            account.exec(QStringLiteral("UPDATE SMOrderMember SET SendType=?, ISSucess=? WHERE OrderNo=? AND SerialNo=?"),
                         {rows.value(r, QStringLiteral("memo")).toString(), rows.value(r, QStringLiteral("Status")).toInt(), orderNo,
                          rows.value(r, QStringLiteral("SerailNo")).toInt()});
        account.commit();
    } catch (...) {
        account.rollback();
        throw;
    }
}

} // namespace tavro::links
