#pragma once

// Publishing WeChat news articles: their pages, covers and pictures go by FTP into the public
// account's folder of the central web site, and the public addresses replace the local ones in
// the published pages (the stored articles keep theirs). No widgets.

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavro::links {

// The upload site: host, login and password from the central-parameter file (ip2, user,
// userpassword); the site folder and the public root address from section "WeChat" of the
// settings ("SiteFolder", "PublicRoot"; the root defaults to http://<host>).
struct UploadSite {
    QString host;
    int port = 21;
    QString user;
    QString password;
    QString folder;
    QString publicRoot;
    int timeoutSec = 30;
};
UploadSite ReadUploadSiteParams(const QString &iniPath);

// Stores localFile as <folder>/wx/<wxNo>/<remoteName>, making the folders that are missing and
// replacing a file of that name. Names holding a path separator, ".." or control characters are
// refused. Throws UserError with the reason.
void UploadFileToSite(const UploadSite &site, const QString &wxNo, const QString &remoteName, const QString &localFile);

// Public address of a published file.
QString PublicAddress(const UploadSite &site, const QString &wxNo, const QString &remoteName);

// Local pictures of an article body (IMG src="file:///path">) and their published names:
// <msgId>_<newsNo>_<k><last four characters of the path>, k counting from 0 per article. Returns
// the body with the public addresses in place of the local ones.
struct NewsImage {
    QString localPath;
    QString remoteName;
};
QString RewriteNewsImages(const UploadSite &site, const QString &wxNo, const QString &msgId, const QString &newsNo, const QString &body,
                          QList<NewsImage> *images);

// The published page of an article body, in GB2312 as its charset says.
QByteArray NewsPage(const QString &body);

struct NewsArticle {
    QString newsNo;
    QString title;
    QString description;
    QString body;        // as stored: local picture addresses
    QByteArray cover;    // JPEG
    QString coverExt;    // ".jpg"
};
struct PublishedArticle {
    QString newsNo;
    QString pageUrl;
    QString coverUrl;    // followed by one blank, as the service expects
};

// Publishes every article of message msgId: its pictures, its page and its cover (local copies
// written into folder first). Throws UserError at the first failure; what was sent stays sent,
// and publishing again replaces it.
QList<PublishedArticle> PublishNewsArticles(const UploadSite &site, const QString &wxNo, const QString &msgId,
                                            const QList<NewsArticle> &articles, const QString &folder);

// A reply message as the central service answers with it.
struct ReplyMessage {
    QString wxNo;
    QString msgId;
    int msgType = 1;  // 1 text, 2 picture, 3 news, 4 link, 5 voice
    QString text;     // MTetx
    QString linkUrl;  // MUrl
    QString title;    // Tittle
    QString url;      // public address of the picture or voice
    int subscribe = 0;
};

// Replaces the central copy of a message and of its published articles (per public account and
// message), in one transaction of the central service database.
void ReplaceCentralReplyMessage(const ReplyMessage &m, const QList<NewsArticle> &articles, const QList<PublishedArticle> &published,
                                bool secondHost);

} // namespace tavro::links
