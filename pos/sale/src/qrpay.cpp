/*
 * Gets the picture of a QR payment code from a payment page and looks up whether an order has been
 * paid. LoadPaySettings fills the shared PaySettings from the server; BuildPayUrl joins them with
 * the order details in PayValues, and FetchPayCode loads the resulting address and extracts the
 * image. FindPayment then searches the payment database, whose connection details
 * ReadPayServerDirectory can read from an XML document. Settings and order details must be in
 * place before an address is built, because both are read from the shared objects at that moment.
 */
#include "tavro/pos/qrpay.h"

#include "tavro/pos/posdata.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/scrambler.h"

#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace tavro::pos {

// One object for the whole program, created on first use and handed out by reference, so a change
// is seen by each later reader.
PaySettings &PaySet()
{
    static PaySettings s;
    return s;
}

// Order number, goods text and amount have to be set here before BuildPayUrl is called, which
// takes no such arguments.
PayHandOver &PayValues()
{
    static PayHandOver v;
    return v;
}

// Does nothing off line, so loaded keeps its value and a later call can still load.
void LoadPaySettings()
{
    if (!Till().blnNetMode)
        return;
    PaySettings &s = PaySet();
    // Set before the table is looked for: an account set without payment settings also counts as
    // loaded.
    s.loaded = true;
    // An account set without the back office's payment settings has no QR payment.
    if (!DMFM().conServer.tableExists(QStringLiteral("WXPaySet")))
        return;
    const Dataset rows = DMFM().conServer.query(QStringLiteral("SELECT * FROM WXPaySet"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QVariant type = rows.value(r, QStringLiteral("WTType"));
        // A row without a type counts as WeChat. If several rows share a type, the last one read
        // wins, as each overwrites the same fields.
        const int kind = type.isNull() ? 0 : type.toInt();
        const auto text = [&](const char *f) { return rows.value(r, QString::fromLatin1(f)).toString(); };
        if (kind == 0) {
            s.strWXAppID = text("AppID");
            s.strWXMchID = text("MachID");
            s.strWXPartnerKey = UnscrambleText(text("PartnerKey"));  // kept scrambled by the back office
            s.strWXBarW = text("barW");
            s.strWXBarH = text("barH");
            s.strWXUrl = text("WXUrl");
        } else if (kind == 1) {
            s.strAliAppID = text("AppID");
            s.strAliMchID = text("MachID");
            s.strAliPartnerKey = UnscrambleText(text("PartnerKey"));
            s.strAliUrl = text("WXUrl");
        }
    }
}

// Both addresses have the same parameter names, but only the WeChat one carries the picture's
// width and height. The result contains the key; PayUrlForDisplay gives the form for showing.
QString BuildPayUrl(const QString &barType, bool wechat)
{
    const PaySettings &s = PaySet();
    const PayHandOver &v = PayValues();
    QString url;
    if (wechat)
        url = s.strWXUrl + QStringLiteral("?APPID=") + s.strWXAppID + QStringLiteral("&MCHID=") + s.strWXMchID + QStringLiteral("&KEY=")
              + s.strWXPartnerKey + QStringLiteral("&bartype=") + barType + QStringLiteral("&barw=") + s.strWXBarW + QStringLiteral("&barh=")
              + s.strWXBarH;
    else
        url = s.strAliUrl + QStringLiteral("?APPID=") + s.strAliAppID + QStringLiteral("&MCHID=") + s.strAliMchID + QStringLiteral("&KEY=")
              + s.strAliPartnerKey + QStringLiteral("&bartype=") + barType;
    url += QStringLiteral("&shopname=") + Till().strShopName + QStringLiteral("&orderno=") + v.strPayOrderNo + QStringLiteral("&goodsdes=")
           + v.strPayGoods + QStringLiteral("&amount=") + v.strPayAmount;
    // The address as the page expects it: UTF-8 with everything but its own delimiters escaped.
    return QString::fromLatin1(url.toUtf8().toPercentEncoding(QByteArrayLiteral(":/?&=.-_~")));
}

QString PayUrlForDisplay(const QString &url)
{
    // Matches from KEY= up to the next ampersand, keeping the parameter name: "&KEY=abc&bartype=1"
    // is shown as "&KEY=******&bartype=1".
    static const QRegularExpression key(QStringLiteral("([?&]KEY=)[^&]*"));
    QString shown = url;
    return shown.replace(key, QStringLiteral("\\1******"));
}

namespace {

// One GET within the time limit; false with the reason when it fails.
bool httpGet(const QUrl &url, QByteArray &body, QString &contentType, QString &error)
{
    // The network call is asynchronous, so a local event loop waits for it. Other events of the
    // program are handled during the wait, and callers must expect that.
    QNetworkAccessManager net;
    QNetworkReply *reply = net.get(QNetworkRequest(url));
    QEventLoop loop;
    // The loop is the timer's context object, so a timer still pending when the loop is destroyed
    // does not fire on it.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop ends on completion or after ten seconds; isFinished tells the two apart, and a
    // reply cut off by the timer counts as failed.
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    if (ok) {
        body = reply->readAll();
        contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    } else {
        // The reply's own text names the address, key included: the reason is told without it.
        error = reply->isFinished() ? QStringLiteral("支付页面返回错误%1").arg(int(reply->error())) : QStringLiteral("支付页面无响应");
        reply->abort();
    }
    reply->deleteLater();
    return ok;
}

// Recognises a picture by its leading bytes, for servers that send one without an image content
// type.
bool looksLikeImage(const QByteArray &data)
{
    return data.startsWith("\x89PNG") || data.startsWith("\xFF\xD8") || data.startsWith("GIF8") || data.startsWith("BM");
}

} // namespace

// Accepts three answers: the picture itself, a page with the picture embedded as base64, or a page
// whose img tag points to it. An empty result means failure, and error may be null.
QByteArray FetchPayCode(const QString &url, QString *error)
{
    QString why;
    QByteArray body;
    QString type;
    const QUrl page(url);
    if (!httpGet(page, body, type, why)) {
        if (error)
            *error = why;
        return {};
    }
    if (type.startsWith(QLatin1String("image/")) || looksLikeImage(body))
        return body;
    // Takes the first img tag with a quoted src. The whitespace demanded before src keeps
    // attributes such as data-src from matching.
    static const QRegularExpression img(QStringLiteral("<img[^>]*\\ssrc\\s*=\\s*[\"']([^\"']+)[\"']"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = img.match(QString::fromUtf8(body));
    if (!m.hasMatch()) {
        if (error)
            *error = QStringLiteral("支付页面没有二维码图片");
        return {};
    }
    const QString src = m.captured(1).trimmed();
    if (src.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = src.indexOf(u',');
        // The part before the comma describes the data, as in "data:image/png;base64"; other
        // encodings are refused.
        if (comma > 0 && src.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
            return QByteArray::fromBase64(src.mid(comma + 1).toLatin1());
        if (error)
            *error = QStringLiteral("支付页面没有二维码图片");
        return {};
    }
    QByteArray picture;
    // A relative src such as code.png is resolved against the page's address before the second
    // request.
    if (!httpGet(page.resolved(QUrl(src)), picture, type, why)) {
        if (error)
            *error = why;
        return {};
    }
    return picture;
}

// The directory setting may be a web address, a file URL or a plain path. The server argument is
// not touched until the XML has been parsed.
bool ReadPayServerDirectory(PayServer &server, bool second)
{
    const QString where = IniReadString(Till().strIniFile, QStringLiteral("PayServer"), QStringLiteral("Directory")).trimmed();
    if (where.isEmpty())
        return false;
    QByteArray xml;
    const QUrl url(where);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        QString type, why;
        if (!httpGet(url, xml, type, why))
            return false;
    } else {
        QFile f(url.isLocalFile() ? url.toLocalFile() : where);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        xml = f.readAll();
    }
    QDomDocument doc;
    if (!doc.setContent(xml))
        return false;
    const QDomElement root = doc.documentElement();
    const auto child = [&](const char *name) { return root.firstChildElement(QString::fromLatin1(name)).text().trimmed(); };
    // The second server differs in its address alone; database, user and password are shared. A
    // missing element reads as empty, and only an empty address makes the result false.
    server.address = child(second ? "wxip2" : "wxip");
    server.database = child("wxdbname");
    server.user = child("wxsa");
    server.password = child("wxpassword");
    return !server.address.isEmpty();
}

// The order number must match together with this shop's own account, so a payment to another
// account does not count. Kind 2 looks up the Ali side here, whereas in WXPaySet that side is
// WTType 1.
bool FindPayment(Connection &pay, int kind, const QString &orderNo)
{
    const PaySettings &s = PaySet();
    if (kind == 2)
        return !pay.query(QStringLiteral("SELECT Orderno FROM TaobaoOffPay WHERE Orderno=? AND Seller_email=?"), Params{orderNo, s.strAliMchID})
                    .isEmpty();
    return !pay.query(QStringLiteral("SELECT Orderno FROM WXOffPay WHERE Orderno=? AND AppID=?"), Params{orderNo, s.strWXAppID}).isEmpty();
}

} // namespace tavro::pos
