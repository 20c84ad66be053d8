#pragma once

// SMS broadcast through the gateway's SMS service database: the message parts, the balance
// check, queueing a broadcast document's parts together with its approval, and the delivery
// status read back. No widgets.

#include "tavro/documents/document.h"
#include "tavro/platform/connection.h"

#include <QString>
#include <QStringList>

namespace tavro::links {

constexpr int kSmsPartLength = 65;

// Opens conn on the SMS service database named by the central file of the first site; false
// when it did not open.
bool OpenCentralSmsDb(Connection &conn);

// The parts of one message: 65-character pieces without signature while text and signature
// together are too long, then the rest with "[signature]".
QStringList SplitSmsText(const QString &text, const QString &sign);

// The gateway account of the account set (first SMSet row; password held unscrambled here).
struct SmsAccount {
    QString user;
    QString password;
    QString sign;
};
SmsAccount ReadSmsAccount(Connection &account);
// Writes the first SMSet row, the password scrambled.
void WriteSmsAccount(Connection &account, const SmsAccount &a);

// The gateway's figures of an account; found false when user and password do not match.
struct SmsBalance {
    bool found = false;
    double amount = 0;
    double price = 0;
    double quantity = 0;
};
SmsBalance ReadSmsBalance(Connection &sms, const QString &user, const QString &password);

// Messages the unapproved broadcasts will need (recipients times parts per message for a text of
// textLength characters with the signature).
int SmsMessagesNeeded(Connection &account, int textLength);
// Prepaid messages cover n, or else their price stays within the money balance.
bool SmsBalanceCovers(const SmsBalance &b, int n);

// Why a recipient line cannot be sent: "" for a name with a mobile number of 11 digits, else the
// name with what is wrong ("张三(非11位)", "张三(非数字)", or the bare name when it has none).
QString SmsNumberFault(const QString &name, const QString &telephone);
// A number the gateway takes: 11 digits.
bool IsRegularSmsNumber(const QString &telephone);

// The broadcast document ("短信群发单", SMOrder with its recipients in SMOrderMember): a line is
// a recipient with a name. It is approved only through ApproveSmsOrder, which queues its parts
// with the gateway; the frame's approval alone refuses. Un-approval clears the stamp; queued parts
// stay with the gateway. No red reversal.
const documents::DocumentKind &SmsBroadcastKind();

// Approves broadcast orderNo and queues its parts in one step (the stamp first, taken back when
// the queueing fails): refusals ("空单不能审核！", "该单已审核，不能再次审核。",
// "请先设置用户名与帐户。", "无法连接短信服务器！", "余额不足，请及时充值！。") leave everything
// as it was; a queueing that fails rolls back the gateway's rows, takes the stamp back and raises
// "发送信息失败，可能网络连接异常！。". Only recipient lines with a number are sent.
// A broadcast left approved with nothing queued (the gateway's commit failed and the stamp could
// not be taken back) is queued again by the next approval, once: the gateway's rows carry the
// broadcast's number, and only an approval finding none there queues.
void ApproveSmsOrder(Connection &account, Connection &sms, const QString &orderNo, const QString &checkMan);
// Parts of broadcast orderNo the gateway holds for its account user.
int SmsPartsQueued(Connection &sms, const QString &user, const QString &orderNo);
// Clears the approval; queued parts stay with the gateway.
void UnapproveSmsOrder(Connection &account, const QString &orderNo);
// Copies the gateway's delivery note and status into the broadcast's recipient lines.
void RefreshSmsStatus(Connection &account, Connection &sms, const QString &user, const QString &orderNo);

} // namespace tavro::links
