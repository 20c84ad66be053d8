#include "tavro/links/sms.h"
#include "tavro/platform/secretcolumns.h"

#include "common/logsafe.h"

#include "tavro/core/config.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/scrambler.h"
#include "tavro/platform/sqldriver.h"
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
    const Params values{a.user, ScrambledSecret(QStringLiteral("SMSet"), QStringLiteral("CmpPassword"), a.password), a.sign};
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

// Every part of every recipient with a number, in a transaction of the SMS database that the
// caller commits or rolls back. Every approval, first or repeated, locks the gateway account's row
// first, so that a second workstation waits until the first one's parts are committed or gone.
// onlyIfNoneQueued: nothing is queued (false returned) when the gateway then holds parts of the
// broadcast, so that of two workstations putting the same broadcast right only one queues it.
bool queueParts(Connection &account, Connection &sms, const QString &orderNo, const SmsAccount &a, bool onlyIfNoneQueued)
{
    const Dataset rows = account.query(
        QStringLiteral("SELECT a.Telephone, b.Memo, CASE b.TypeNo WHEN '即时发送' THEN 0 ELSE 1 END AS DingShi, "
                       "COALESCE(b.TimingDate, GetDate()) AS SendTime, a.OrderNo, a.SerialNo FROM SMOrderMember a "
                       "LEFT JOIN SMOrder b ON a.OrderNo=b.OrderNo WHERE a.OrderNo=? AND COALESCE(a.Telephone,'')<>'' ORDER BY a.SerialNo"),
        {orderNo});
    sms.begin();
    sms.query(QStringLiteral("SELECT UserName FROM SMUser WHERE UserName=?") + sms.driver().lockRowsClause(), {a.user});
    if (onlyIfNoneQueued && SmsPartsQueued(sms, a.user, orderNo) > 0)
        return false;
    Connection::Statement insert(sms, QStringLiteral("INSERT INTO SMSent (UserName, SendPhone, MSG, DingShi, Status, SendTime, OrderNo, SerailNo) "
                                                     "VALUES (?, ?, ?, ?, 0, ?, ?, ?)"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        for (const QString &part : SplitSmsText(rows.value(r, QStringLiteral("Memo")).toString(), a.sign))
            insert.exec({a.user, rows.value(r, QStringLiteral("Telephone")), part, rows.value(r, QStringLiteral("DingShi")).toInt(),
                         rows.value(r, QStringLiteral("SendTime")), orderNo, rows.value(r, QStringLiteral("SerialNo")).toInt()});
    }
    return true;
}

[[noreturn]] void queueingFailed(const std::exception &e)
{
    qWarning("SMS queueing failed: %s", FailureForLog(e).constData());
    refuse(QStringLiteral("发送信息失败，可能网络连接异常！。"));
}

} // namespace

namespace {

QString recipientFault(const Dataset &lines, int row)
{
    return SmsNumberFault(lines.value(row, QStringLiteral("HolderName")).toString().trimmed(),
                          lines.value(row, QStringLiteral("Telephone")).toString().trimmed());
}

documents::Invalid validateBroadcast(const documents::Document &d)
{
    using documents::Invalid;
    const Dataset &h = d.header();
    const auto blank = [&h](const char *field) { return h.isEmpty() || h.value(0, QLatin1String(field)).toString().trimmed().isEmpty(); };
    if (blank("OrderDate"))
        return {QStringLiteral("开单日期不能为空！"), QStringLiteral("OrderDate")};
    if (blank("Memo"))
        return {QStringLiteral("发送内容不能为空！"), QStringLiteral("Memo")};
    const Dataset &lines = d.lines();
    if (lines.isEmpty())
        return {QStringLiteral("单据明细不能为空！ "), QString(), Invalid::Part::Lines};
    for (int r = 0; r < lines.rowCount(); ++r)
        if (const QString fault = recipientFault(lines, r); !fault.isEmpty())
            return {QStringLiteral("收信人[") + fault + QStringLiteral("] 的手机号码不正确或为空！"), QStringLiteral("Telephone"), Invalid::Part::Lines, r};
    if (h.value(0, QStringLiteral("TypeNo")).toString() == QStringLiteral("定时发送")) {
        const QDateTime now = d.session().serverTime();
        for (int r = 0; r < lines.rowCount(); ++r) {
            const QVariant when = lines.value(r, QStringLiteral("TimingDate"));
            if (when.isNull() || when.toString().isEmpty())
                continue;
            const QDateTime t = when.typeId() == QMetaType::QDateTime ? when.toDateTime() : QDateTime::fromString(when.toString().left(19), Qt::ISODate);
            if (t.isValid() && t < now)
                return {QStringLiteral("发送时间不得小于当前时间！"), QStringLiteral("TimingDate"), Invalid::Part::Lines, r};
        }
    }
    return {};
}

// The gateway account and its balance must cover the recipients of every unapproved broadcast.
SmsAccount checkAccountAndBalance(Connection &account, Connection &sms, const QString &memo)
{
    const SmsAccount a = ReadSmsAccount(account);
    if (a.user.isEmpty() || a.sign.isEmpty())
        refuse(QStringLiteral("请先设置用户名与帐户。"));
    if (!sms.isOpen() && !OpenCentralSmsDb(sms))
        refuse(QStringLiteral("无法连接短信服务器！"));
    const int length = int(memo.size() + a.sign.size());
    const SmsBalance b = balanceOf(sms.query(QStringLiteral("Select Amount, Price, Quantity From SMUser Where UserName=?"), {a.user}));
    if (!b.found || !SmsBalanceCovers(b, SmsMessagesNeeded(account, length)))
        refuse(QStringLiteral("余额不足，请及时充值！。"));
    return a;
}

} // namespace

bool IsRegularSmsNumber(const QString &telephone)
{
    if (telephone.size() != 11)
        return false;
    for (const QChar c : telephone)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString SmsNumberFault(const QString &name, const QString &telephone)
{
    if (telephone.isEmpty())
        return name;
    if (telephone.size() != 11)
        return name + QStringLiteral("(非11位)");
    bool numeric = false;
    telephone.toLongLong(&numeric);
    return numeric ? QString() : name + QStringLiteral("(非数字)");
}

const documents::DocumentKind &SmsBroadcastKind()
{
    static const documents::DocumentKind kind = [] {
        documents::DocumentKind k;
        k.moduleNo = QStringLiteral("frmSendMsg1");
        k.caption = QStringLiteral("短信群发单");
        k.formClass = QStringLiteral("TfrmSendMsg1");
        k.headerTable = QStringLiteral("SMOrder");
        k.lineTable = QStringLiteral("SMOrderMember");
        k.billName = QStringLiteral("SMOrder");
        k.mainSql = QStringLiteral("SQLSMOrder");
        k.detailSql = QStringLiteral("SQLSMOrderDetail");
        k.footerFields = {QStringLiteral("CardsCode")};
        // A recipient is a line with a name; the rest are the grid's blank rows.
        k.lineRef = {QStringLiteral("HolderName"), QString(), QString(), QString()};
        k.quantityOpensMatrix = false;
        k.canRed = false;
        k.validate = validateBroadcast;
        // Approval queues with the gateway: ApproveSmsOrder, never the frame's approval alone.
        k.beforeApprove = [](documents::Document &) { refuse(QStringLiteral("短信群发单须发送后审核！")); };
        return k;
    }();
    return kind;
}

int SmsPartsQueued(Connection &sms, const QString &user, const QString &orderNo)
{
    return sms.scalar(QStringLiteral("SELECT COUNT(*) FROM SMSent WHERE UserName=? AND OrderNo=?"), {user, orderNo}).toInt();
}

void ApproveSmsOrder(Connection &account, Connection &sms, const QString &orderNo, const QString &checkMan)
{
    const Dataset header = account.query(QStringLiteral("SELECT Memo, CheckFlag FROM SMOrder WHERE OrderNo=?"), {orderNo});
    if (header.isEmpty())
        refuse(QStringLiteral("空单不能审核！"));
    const QString approvedAlready = QStringLiteral("该单已审核，不能再次审核。");
    // An approved broadcast whose parts never reached the gateway (its commit failed and the stamp
    // could not be taken back) is queued again; one the gateway holds parts of stays refused.
    const bool putRight = header.toInt(QStringLiteral("CheckFlag")) != 0;
    if (putRight) {
        const SmsAccount a = ReadSmsAccount(account);
        if (a.user.isEmpty() || (!sms.isOpen() && !OpenCentralSmsDb(sms)) || SmsPartsQueued(sms, a.user, orderNo) > 0)
            refuse(approvedAlready);
    }
    const SmsAccount a = checkAccountAndBalance(account, sms, header.text(QStringLiteral("Memo")));

    // The parts are written into the gateway's open transaction first; the stamp then claims the
    // document (one workstation wins) and the gateway commits. A failure before the stamp leaves
    // nothing on either side; only a gateway commit that fails after the stamp has to take the
    // stamp back. The account database is not held locked while the gateway is written: on the
    // embedded engine both share the registry, which an open write transaction of the account set
    // would keep the gateway's writer from.
    const auto rollbackGateway = [&sms] {
        if (sms.inTransaction())
            sms.rollback();
    };
    bool queuedNow = false;
    try {
        queuedNow = queueParts(account, sms, orderNo, a, putRight);
    } catch (const std::exception &e) {
        rollbackGateway();
        queueingFailed(e);
    }
    if (!queuedNow) {
        rollbackGateway();
        refuse(approvedAlready);
    }
    int stamped = 0;
    try {
        stamped = account.exec(putRight ? QStringLiteral("UPDATE SMOrder SET CheckMan=?, CheckDate=GetDate() WHERE OrderNo=? AND CheckFlag=1")
                                        : QStringLiteral("UPDATE SMOrder SET CheckFlag=1, CheckMan=?, CheckDate=GetDate() WHERE OrderNo=? AND COALESCE(CheckFlag,0)=0"),
                               {checkMan, orderNo});
    } catch (...) {
        rollbackGateway();
        throw;
    }
    if (stamped == 0) {
        rollbackGateway();
        refuse(approvedAlready);
    }
    try {
        sms.commit();
    } catch (const std::exception &e) {
        rollbackGateway();
        // A broadcast put right stays approved: the next approval queues it again.
        if (putRight)
            queueingFailed(e);
        // Nothing was queued: the stamp goes, tried again before the user is told.
        for (int attempt = 0;; ++attempt) {
            try {
                account.exec(QStringLiteral("UPDATE SMOrder SET CheckFlag=0, CheckMan=NULL, CheckDate=NULL WHERE OrderNo=?"), {orderNo});
                break;
            } catch (const DbError &) {
                if (attempt == 2)
                    throw;
            }
        }
        queueingFailed(e);
    }
}

void UnapproveSmsOrder(Connection &account, const QString &orderNo)
{
    documents::Document d(documents::counterSession(account, QString()), SmsBroadcastKind());
    d.load(orderNo);
    d.unapprove();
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
