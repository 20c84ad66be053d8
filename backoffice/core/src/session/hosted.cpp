/*
 * Turns a server name carrying a hosted label into real connection values. The ini file gives a
 * site's address, the XML fetched from there gives the login of the site's directory database, and
 * a row of that database gives the final server, database and password. Every read goes back to
 * the ini file and the network, as nothing is cached. Failures are thrown as DbError, while a name
 * that is not hosted or not listed passes through unchanged. The one shared state written here is
 * HostedDBName of Login().
 */
#include "tavro/core/config.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/sqltext.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

namespace tavro::core {

namespace {

constexpr int kDefaultFetchTimeoutMs = 10000;
// The file holds five short values; anything much larger is not it.
constexpr qint64 kMaxFileBytes = 256 * 1024;
// The connection template of the directory database.
constexpr int kDirectoryConnectTimeoutSec = 53;

// Always throws, so callers need no return after it. ConnectServer and TestServerConnection run
// the resolver before their try blocks, so an error raised here passes through them instead of
// turning into a plain false.
[[noreturn]] void fail(const QString &why, const QString &detail = {})
{
    throw DbError(QStringLiteral("读取中心参数失败：") + why, DbError::Kind::Connection, detail);
}

// An empty address is refused here, before an attempt to connect; this happens when the file lacks
// the address that the alternative flag selects.
ConnectParams directoryParams(const CentralParams &p, bool alternative)
{
    const QString &address = p.address(alternative);
    if (address.isEmpty())
        fail(QStringLiteral("中心参数文件没有服务器地址"));
    ConnectParams c;
    c.server = address;
    c.user = p.sa;
    c.password = p.password;
    c.database = p.dbname;
    c.dataFolder = dataDir();
    c.pgDatabase = DMFM().ServerDatabase;
    c.connectTimeoutSec = kDirectoryConnectTimeoutSec;
    return c;
}

// The dot is part of the match: with a label "ab", the name "ab.shop" counts and "abc.shop" does
// not.
bool startsWithLabel(const QString &name, const QString &label)
{
    return name.startsWith(label + QLatin1Char('.'), Qt::CaseInsensitive);
}

bool endsWithLabel(const QString &name, const QString &label)
{
    return name.endsWith(QLatin1Char('.') + label, Qt::CaseInsensitive);
}

} // namespace

// Only direct children of the root element are looked at, whatever the root is called. Unknown
// elements are skipped, absent ones leave their field empty, and of a repeated one the last wins.
// Just the database name is required here; the address is checked later by directoryParams.
CentralParams ParseCentralParams(const QByteArray &xml)
{
    CentralParams p;
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement())
        fail(QStringLiteral("中心参数文件格式错误"));
    const std::pair<QLatin1String, QString *> fields[] = {
        {QLatin1String("ip"), &p.ip},         {QLatin1String("ip2"), &p.ip2}, {QLatin1String("dbname"), &p.dbname},
        {QLatin1String("sa"), &p.sa},         {QLatin1String("password"), &p.password},
        {QLatin1String("mysqlip"), &p.mysqlip}, {QLatin1String("mysqldbname"), &p.mysqldbname},
        {QLatin1String("mysqlsa"), &p.mysqlsa}, {QLatin1String("mysqlpsw"), &p.mysqlpsw},
        {QLatin1String("mysqlport"), &p.mysqlport},
        {QLatin1String("user"), &p.user},       {QLatin1String("userpassword"), &p.userpassword},
    };
    while (r.readNextStartElement()) {
        QString *target = nullptr;
        for (const auto &[name, field] : fields) {
            if (r.name() == name)
                target = field;
        }
        // IncludeChildElements joins the text of nested elements; by default the reader would
        // raise an error on them.
        if (target)
            *target = r.readElementText(QXmlStreamReader::IncludeChildElements);
        else
            r.skipCurrentElement();
    }
    // Read to the end, so that a truncated or broken file is refused as a whole.
    while (!r.atEnd())
        r.readNext();
    if (r.hasError())
        fail(QStringLiteral("中心参数文件格式错误（") + r.errorString() + QStringLiteral("）"));
    // Blanks around addresses and names come from the file's layout. The passwords stay as read,
    // since a blank may belong to them.
    p.ip = p.ip.trimmed();
    p.ip2 = p.ip2.trimmed();
    p.dbname = p.dbname.trimmed();
    p.sa = p.sa.trimmed();
    p.mysqlip = p.mysqlip.trimmed();
    p.mysqldbname = p.mysqldbname.trimmed();
    p.mysqlsa = p.mysqlsa.trimmed();
    p.mysqlport = p.mysqlport.trimmed();
    // The name becomes the database of a connection.
    if (!sql::isIdentifier(p.dbname))
        fail(QStringLiteral("中心参数文件没有有效的数据库名"));
    return p;
}

// Blocks its caller until the reply has finished, been aborted or run out of time, then judges it
// in a fixed order: HTTP status, size, network error, content. The reply belongs to the local
// access manager and is freed with it, also when fail throws.
CentralParams FetchCentralParams(const QUrl &url, int timeoutMs)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        fail(QStringLiteral("中心参数地址无效：") + url.toString());

    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    // Only the address of the settings is asked; a redirect elsewhere counts as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = nam.get(request);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool tooLarge = false;
    // Stops an oversized download while it is still running. The flag is needed because abort
    // alone would look like a cancelled request afterwards.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 received, qint64) {
        if (received > kMaxFileBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    // The transfer timeout restarts with every byte; this bounds the whole fetch.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(timeoutMs);
    // A reply that is already finished would never quit the loop, hence the check. Leaving out
    // user input keeps clicks and keys from starting other work during the wait, while network and
    // timer events still run.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    // The operator is told in the program's words; Qt's own stay in the detail.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no HTTP answer came, which the error switch below explains better. Any
    // other status is reported by its number first, so a 404 or an unfollowed redirect such as 302
    // shows as such.
    if (status != 0 && status != 200)
        fail(QStringLiteral("服务器应答 HTTP %1").arg(status));
    // Must come before the switch, where the abort would be reported as a site that did not answer
    // in time.
    if (tooLarge)
        fail(QStringLiteral("中心参数文件过大"));
    switch (reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::ConnectionRefusedError:
        fail(QStringLiteral("中心参数网站拒绝连接"), reply->errorString());
    case QNetworkReply::HostNotFoundError:
        fail(QStringLiteral("找不到中心参数网站"), reply->errorString());
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        fail(QStringLiteral("中心参数网站没有及时应答"), reply->errorString());
    default:
        fail(QStringLiteral("无法取得中心参数文件"), reply->errorString());
    }
    if (status != 200)
        fail(QStringLiteral("服务器应答 HTTP %1").arg(status));
    // Asking for one byte beyond the limit, 262145 instead of 262144, tells a file of exactly the
    // allowed size from a larger one.
    const QByteArray body = reply->read(kMaxFileBytes + 1);
    if (body.size() > kMaxFileBytes)
        fail(QStringLiteral("中心参数文件过大"));
    return ParseCentralParams(body);
}

CentralParams ReadCentralParams(CentralSite site, const QString &iniPath)
{
    const IniFile file(iniPath);
    const QString key = site == CentralSite::A ? ini::CentralSiteAKey : ini::CentralSiteBKey;
    const QString address = file.ReadString(ini::CentralSection, key).trimmed();
    if (address.isEmpty())
        fail(QStringLiteral("未设置中心参数地址（") + ini::CentralSection + QLatin1Char('/') + key + QStringLiteral("）"));
    // A missing, zero or negative setting falls back to 10000 ms.
    int timeoutMs = file.ReadInteger(ini::CentralSection, ini::CentralTimeoutKey, kDefaultFetchTimeoutMs);
    if (timeoutMs <= 0)
        timeoutMs = kDefaultFetchTimeoutMs;
    return FetchCentralParams(QUrl(address), timeoutMs);
}

namespace {

// The outputs are assigned only after the read succeeded, so a failure leaves the caller's values
// alone.
void readDirectory(CentralSite site, QString &address, QString &database, QString &login, QString &password,
                   bool alternative)
{
    const CentralParams p = ReadCentralParams(site);
    address = p.address(alternative);
    database = p.dbname;
    login = p.sa;
    password = p.password;
}

} // namespace

void ReadHostedDirectory(QString &address, QString &database, QString &login, QString &password, bool alternative)
{
    readDirectory(CentralSite::A, address, database, login, password, alternative);
}

void ReadHostedDirectory2(QString &address, QString &database, QString &login, QString &password, bool alternative)
{
    readDirectory(CentralSite::B, address, database, login, password, alternative);
}

bool ConnectHostedDirectory(Connection &conn, bool alternative)
{
    return ConnectCentralSite(conn, CentralSite::B, alternative);
}

// The parameters are fetched before the close, so a failed fetch leaves the connection as it was.
// After that the old connection is gone, even when the new one cannot be opened and false is
// returned.
bool ConnectCentralSite(Connection &conn, CentralSite site, bool alternative)
{
    const ConnectParams params = directoryParams(ReadCentralParams(site), alternative);
    conn.close();
    return conn.tryOpen(params);
}

// On entry password holds what the user typed; on a match it is replaced by the site's own. False
// means that outServer is simply serverName and the other values are untouched.
bool ResolveHostedServer(const QString &serverName, QString &database, QString &user, QString &password,
                         QString &outServer)
{
    // Cleared first, so that a name that fails or is not hosted does not keep the database of an
    // earlier login.
    Login().HostedDBName.clear();
    outServer = serverName;

    const QString &name = serverName;
    if (!startsWithLabel(name, HostedLabelA) && !startsWithLabel(name, HostedLabelB))
        return false;
    CentralSite site = CentralSite::B;
    bool alternative = false;
    // A label at the end outranks the one in front and selects the alternative address. With
    // labels "a" and "b", "b.shop" asks site B at its main address, "b.shop.b" site B at the
    // alternative one, and "b.shop.a" site A at the alternative one.
    if (endsWithLabel(name, HostedLabelA)) {
        site = CentralSite::A;
        alternative = true;
    } else if (startsWithLabel(name, HostedLabelA)) {
        site = CentralSite::A;
    } else if (endsWithLabel(name, HostedLabelB)) {
        alternative = true;
    }
    // The directory lists names without the ending label, so it goes together with its dot:
    // "b.shop.a" is looked up as "b.shop".
    QString lookup = name;
    if (endsWithLabel(name, HostedLabelA))
        lookup.chop(HostedLabelA.size() + 1);
    else if (endsWithLabel(name, HostedLabelB))
        lookup.chop(HostedLabelB.size() + 1);

    // A file or directory that cannot be read is the caller's to report: the connection would
    // otherwise fail without saying why. Nothing is changed before everything is known.
    const CentralParams p = ReadCentralParams(site);
    const ConnectParams dirParams = directoryParams(p, alternative);
    Dataset row;
    try {
        Connection directory;
        directory.open(dirParams);
        row = directory.query(QStringLiteral("Select IP,DBName,DBPSW From JBUser Where DnsName=?"), {lookup});
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("无法读取中心服务器的目录数据库：") + e.text(), DbError::Kind::Connection, e.detail());
    }
    // A name the directory does not know is used as it stands.
    if (row.isEmpty())
        return false;
    const QString dbName = row.text(QStringLiteral("DBName")).trimmed();
    const QString ip = row.text(QStringLiteral("IP")).trimmed();
    // A row with a database name means a set on the site's own server, reached with the site's
    // login. A row with only an IP redirects to that server and keeps the caller's database, user
    // and password.
    if (!dbName.isEmpty()) {
        if (!sql::isIdentifier(dbName))
            fail(QStringLiteral("目录中的数据库名无效：") + dbName);
        outServer = dirParams.server;
        Login().HostedDBName = dbName;
        database = dbName;
        user = p.sa;
        // The typed password is compared with the one in the row, case included. Without a match
        // the connection gets HostedInvalidPassword in place of the site's password.
        password = row.text(QStringLiteral("DBPSW")) == password ? p.password : HostedInvalidPassword;
        return true;
    }
    if (ip.isEmpty())
        return false;
    outServer = ip;
    return true;
}

// The return value can be ignored because outServer is filled in either case. The separate string
// leaves server unchanged when the resolving throws.
HostedServerResolver hostedServerResolver()
{
    return [](QString &server, QString &database, QString &user, QString &password) {
        QString resolved;
        ResolveHostedServer(server, database, user, password, resolved);
        server = resolved;
    };
}

} // namespace tavro::core
