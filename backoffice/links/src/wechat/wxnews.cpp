/*
 * Puts a message's files on an FTP server, works out the public address of each, and hands the
 * rows for the central database over. An UploadSite read from the ini file goes into each upload
 * and address call, so a file and its link share account and name. Publishing an article rewrites
 * its local images, uploads them, then its page and its cover. The resulting addresses are matched
 * with the articles by index when the central rows are built. Failures here are thrown as
 * UserError, and files uploaded before one stay on the server.
 */
#include "tavro/links/wxnews.h"

#include "tavro/core/config.h"
#include "tavro/links/centraldb.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/usererror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QUrl>
#include <curl/curl.h>
#include <cstdio>
#include <memory>

namespace tavro::links {

namespace {

const QString kSection = QStringLiteral("WeChat");

// A name has to be a single path segment, so slashes and ".." are refused: "M12_41.html" passes,
// "a/b" does not. Control characters are refused because a line break would end the FTP command
// that carries the name.
void requireName(const QString &name, const QString &what)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QStringLiteral("..")))
        throw UserError(QStringLiteral("上传的%1无效：%2").arg(what, name));
    for (QChar c : name)
        if (c.category() == QChar::Other_Control)
            throw UserError(QStringLiteral("上传的%1无效：%2").arg(what, name));
}

// Encodes one segment at a time, so the slashes that join segments stay as they are: "a b" becomes
// "a%20b". The result is plain ASCII, which makes fromLatin1 lossless.
QString pathPart(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace

UploadSite ReadUploadSiteParams(const QString &iniPath)
{
    const core::CentralParams p = core::ReadCentralParams(core::CentralSite::B, iniPath);
    UploadSite s;
    // ip2 is "host" or "host:port". "ftphost:2121" gives port 2121; a missing or non-numeric port
    // converts to 0 and the default in UploadSite stays.
    s.host = p.ip2.section(QLatin1Char(':'), 0, 0);
    if (const int port = p.ip2.section(QLatin1Char(':'), 1, 1).toInt(); port > 0)
        s.port = port;
    s.user = p.user;
    s.password = p.userpassword;
    const IniFile ini(iniPath);
    s.folder = ini.ReadString(kSection, QStringLiteral("SiteFolder"));
    // Without a setting the web root is built from the host, so s.host has to be filled before
    // this line.
    s.publicRoot = ini.ReadString(kSection, QStringLiteral("PublicRoot"), QStringLiteral("http://") + s.host);
    if (s.host.isEmpty())
        throw UserError(QStringLiteral("中心参数文件没有上传服务器地址"));
    return s;
}

// Mirrors the upload path below wx, but leaves out site.folder: publicRoot therefore has to be the
// web address of that folder.
QString PublicAddress(const UploadSite &site, const QString &wxNo, const QString &remoteName)
{
    return site.publicRoot + QStringLiteral("/wx/") + wxNo + QLatin1Char('/') + remoteName;
}

void UploadFileToSite(const UploadSite &site, const QString &wxNo, const QString &remoteName, const QString &localFile)
{
    requireName(wxNo, QStringLiteral("公众号"));
    requireName(remoteName, QStringLiteral("文件名"));
    // A static local is initialised once, on the first upload, and its result is kept; after a
    // failed start each later upload is refused too.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready)
        throw UserError(QStringLiteral("无法初始化上传"));
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(QFile::encodeName(localFile).constData(), "rb"), &std::fclose);
    if (!file)
        throw UserError(QStringLiteral("无法读取文件：") + localFile);
    // Finds the size by seeking to the end. The rewind is needed because curl reads from the
    // current position and would otherwise send nothing.
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::ftell(file.get());
    std::rewind(file.get());

    QStringList path;
    // Accepts both kinds of slash and drops empty pieces, so "/site//files/" gives the segments
    // site and files.
    for (const QString &part : site.folder.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts))
        path << pathPart(part);
    path << QStringLiteral("wx") << pathPart(wxNo) << pathPart(remoteName);
    // The path is inserted last: its encoded parts, such as %20, would be taken for place markers
    // by a further arg call.
    const QByteArray url = QStringLiteral("ftp://%1:%2/%3").arg(site.host).arg(site.port).arg(path.join(QLatin1Char('/'))).toUtf8();
    const QByteArray user = site.user.toUtf8();
    const QByteArray password = site.password.toUtf8();

    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), &curl_easy_cleanup);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, file.get());
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    // Creates the account's folder on its first upload, so nothing has to be prepared on the
    // server.
    curl_easy_setopt(curl.get(), CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, static_cast<long>(site.timeoutSec));
    // Keeps curl from using signals for its timeouts, which are not usable in a program with
    // several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(curl.get());
    // The buffer holds the detailed message when curl wrote one; if it is empty, the general text
    // for the code is shown.
    if (rc != CURLE_OK)
        throw UserError(QStringLiteral("上传 %1 失败：%2").arg(remoteName, QString::fromUtf8(*error ? error : curl_easy_strerror(rc))));
}

QString RewriteNewsImages(const UploadSite &site, const QString &wxNo, const QString &msgId, const QString &newsNo, const QString &body,
                          QList<NewsImage> *images)
{
    const QString prefix = QStringLiteral("IMG src=\"file:///");
    QString out = body;
    int k = 0;
    qsizetype from = 0;
    for (;;) {
        // Searches the unchanged body while the replacements go into out, so positions stay valid
        // although the addresses differ in length.
        const qsizetype at = body.indexOf(prefix, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype start = at + prefix.size();
        const qsizetype end = body.indexOf(QStringLiteral("\">"), start);
        if (end < 0)
            break;
        const QString path = body.mid(start, end - start);
        const QString remote = msgId + QLatin1Char('_') + newsNo + QLatin1Char('_') + QString::number(k) + path.right(4);
        const QString local = QStringLiteral("file:///") + path;
        // Takes the first copy still local in out. A picture used twice is met twice: each pass
        // replaces the next remaining copy and gives it its own number.
        const qsizetype where = out.indexOf(local);
        if (where >= 0)
            out.replace(where, local.size(), PublicAddress(site, wxNo, remote));
        if (images)
            images->append({path, remote});
        ++k;
        from = start;
    }
    return out;
}

QByteArray NewsPage(const QString &body)
{
    const QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"gb2312\" /><meta name=\"viewport\" "
                                        "content=\"width=device-width, initial-scale=1\" /><title>Tavro</title>") +
                         body + QStringLiteral("</html>");
    QStringEncoder gb2312("GB2312");
    // The page declares gb2312, so its bytes must match. Where Qt has no such encoder, GB18030 is
    // used, which encodes the GB2312 characters with the same bytes.
    if (gb2312.isValid())
        return gb2312.encode(page);
    QStringEncoder gb18030("GB18030");
    return gb18030.encode(page);
}

QList<PublishedArticle> PublishNewsArticles(const UploadSite &site, const QString &wxNo, const QString &msgId,
                                            const QList<NewsArticle> &articles, const QString &folder)
{
    const auto writeFile = [&](const QString &name, const QByteArray &bytes) {
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw UserError(QStringLiteral("无法写入文件：") + path);
        return path;
    };
    QList<PublishedArticle> out;
    for (const NewsArticle &a : articles) {
        // Checked before any file is written, since the same name is also used in the local
        // folder.
        requireName(msgId + QLatin1Char('_') + a.newsNo, QStringLiteral("文件名"));
        QList<NewsImage> images;
        const QString body = RewriteNewsImages(site, wxNo, msgId, a.newsNo, a.body, &images);
        for (const NewsImage &image : images)
            UploadFileToSite(site, wxNo, image.remoteName, image.localPath.startsWith(QLatin1Char('/')) ? image.localPath
                                                                                                        : QLatin1Char('/') + image.localPath);
        const QString page = msgId + QLatin1Char('_') + a.newsNo + QStringLiteral(".html");
        UploadFileToSite(site, wxNo, page, writeFile(page, NewsPage(body)));
        PublishedArticle p;
        p.newsNo = a.newsNo;
        p.pageUrl = PublicAddress(site, wxNo, page);
        if (!a.cover.isEmpty()) {
            const QString cover = msgId + QLatin1Char('_') + a.newsNo + a.coverExt;
            UploadFileToSite(site, wxNo, cover, writeFile(cover, a.cover));
            // The cover address is stored with one space at its end, locally and centrally, so a
            // comparison with PicUrl has to allow for it.
            p.coverUrl = PublicAddress(site, wxNo, cover) + QLatin1Char(' ');
        }
        out << p;
    }
    return out;
}

// Builds the article rows and the message row, both keyed by account and message number, and
// passes them on in one call. The values of each row must follow the order of the columns list
// above it.
void ReplaceCentralReplyMessage(const ReplyMessage &m, const QList<NewsArticle> &articles, const QList<PublishedArticle> &published,
                                bool secondHost)
{
    CentralRows news;
    news.table = QStringLiteral("WXNews");
    news.keyColumns = {QStringLiteral("WXNo"), QStringLiteral("MsgID")};
    news.keyValues = {m.wxNo, m.msgId};
    news.columns = {QStringLiteral("NewsNO"), QStringLiteral("MsgID"), QStringLiteral("WXNo"), QStringLiteral("Tittle"),
                    QStringLiteral("URL"), QStringLiteral("Description"), QStringLiteral("PicUrl")};
    // Stops at the shorter list, so an article without a published counterpart is not indexed out
    // of range.
    for (int i = 0; i < articles.size() && i < published.size(); ++i)
        news.rows.append({articles.at(i).newsNo, m.msgId, m.wxNo, articles.at(i).title, published.at(i).pageUrl, articles.at(i).description,
                          published.at(i).coverUrl});
    CentralRows message;
    message.table = QStringLiteral("WXMsgData");
    message.keyColumns = {QStringLiteral("WXNo"), QStringLiteral("MsgID")};
    message.keyValues = {m.wxNo, m.msgId};
    message.columns = {QStringLiteral("WXNo"), QStringLiteral("MsgID"), QStringLiteral("MsgType"), QStringLiteral("MTetx"),
                       QStringLiteral("MUrl"), QStringLiteral("Tittle"), QStringLiteral("URL"), QStringLiteral("Subscribe")};
    message.rows = {{m.wxNo, m.msgId, m.msgType, m.text, m.linkUrl, m.title, m.url, m.subscribe}};
    WriteCentralRows({news, message}, secondHost);
}

} // namespace tavro::links
