#pragma once

// QR payment by WeChat Pay or Alipay through the payment middle service: the merchant settings,
// the pay page's address, the service's directory entry and the look-up of a completed payment
// in the service's own database.

#include "tavro/platform/connection.h"

#include <QString>

namespace tavro::pos {

struct PaySettings {
    QString strWXAppID, strWXMchID, strWXPartnerKey, strWXBarW, strWXBarH, strWXUrl;
    QString strAliAppID, strAliMchID, strAliPartnerKey, strAliUrl;
    bool loaded = false;
};
PaySettings &PaySet();
// WXPaySet of the server; nothing offline.
void LoadPaySettings();

// The values checkout, the payment dialog and the second screen hand each other.
struct PayHandOver {
    QString strPayOrderNo, strPayGoods, strPayAmount;
    int intScreenPayKind = 0;   // 0 none, 1 WeChat Pay, 2 Alipay
};
PayHandOver &PayValues();

// The pay page of the middle service for the hand-over values; barType "0" on a screen, "1" on a
// printed receipt. UTF-8, percent-escaped.
QString BuildPayUrl(const QString &barType, bool wechat);
// The same address as it may be shown or logged: the merchant's key is a secret and is replaced
// by asterisks.
QString PayUrlForDisplay(const QString &url);

// The code the pay page shows, as image bytes (PNG, JPEG, ...): the page itself when it is a
// picture, else the first picture the page names (an address, relative or absolute, or inline
// data). The till stands in for a browser this way: the merchant's key travels to the service
// only and is never put into a code the customer scans. Empty with the reason in error when the
// page cannot be read or shows no picture.
QByteArray FetchPayCode(const QString &url, QString *error = nullptr);

// Where the payment middle service keeps its database: the service directory (QTSet.ini
// [PayServer] Directory, a file or an http address of its db.xml); `second` reads the alternative
// address. False when the directory cannot be read.
struct PayServer {
    QString address, database, user, password;
};
bool ReadPayServerDirectory(PayServer &server, bool second);

// A completed payment of the order for this till's merchant (kind 1 WeChat Pay, 2 Alipay).
bool FindPayment(Connection &pay, int kind, const QString &orderNo);

} // namespace tavro::pos
