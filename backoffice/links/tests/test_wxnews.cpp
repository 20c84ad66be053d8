/*
 * Checks how news articles get their public form: the renaming of local pictures, the wrapping of
 * a page and the upload of whole articles to an FTP site. The publishing functions are called
 * directly, with no form and no database. The first test works on strings alone; the second needs
 * the server named in the environment and reads the results straight from the server's folder on
 * disk. Picture names are made of message number, article number and picture index.
 */
#include "tavro/links/wxnews.h"
#include "tavro/platform/usererror.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::links;

namespace {

// Splits host:port from the environment, so host:2121 gives port 2121. Without the variable the
// host is empty and the port 0, which is enough for the test that just builds names and addresses.
UploadSite siteAt(const QString &publicRoot = QStringLiteral("http://wx.example"))
{
    UploadSite s;
    const QString address = qEnvironmentVariable("TAVRO_TEST_FTP");
    s.host = address.section(QLatin1Char(':'), 0, 0);
    s.port = address.section(QLatin1Char(':'), 1, 1).toInt();
    s.user = qEnvironmentVariable("TAVRO_TEST_FTP_USER");
    s.password = qEnvironmentVariable("TAVRO_TEST_FTP_PASSWORD");
    s.folder = QStringLiteral("site");
    s.publicRoot = publicRoot;
    s.timeoutSec = 10;
    return s;
}

QString decodeGb(const QByteArray &bytes)
{
    QStringDecoder d("GB18030");
    return d.decode(bytes);
}

} // namespace

TEST(WeChatNews, LocalPicturesOfABodyGetPublishedNamesInOrder)
{
    const UploadSite site = siteAt();
    // a.jpg occurs twice and is listed twice, as numbers 0 and 2: pictures are numbered by
    // position and not merged by path.
    const QString body = QStringLiteral("<BODY><P>甲<IMG src=\"file:///C:/pics/a.jpg\"><IMG src=\"file:///C:/pics/b.jpeg\">"
                                        "<IMG src=\"file:///C:/pics/a.jpg\"></P></BODY>");
    QList<NewsImage> images;
    const QString out = RewriteNewsImages(site, QStringLiteral("gh_1"), QStringLiteral("000007"), QStringLiteral("12"), body, &images);
    ASSERT_EQ(images.size(), 3);
    // The extension is the last four characters of the local name, so b.jpeg becomes
    // 000007_12_1jpeg, without a dot.
    const QStringList names{QStringLiteral("000007_12_0.jpg"), QStringLiteral("000007_12_1jpeg"), QStringLiteral("000007_12_2.jpg")};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(images.at(i).remoteName, names.at(i));
    EXPECT_EQ(images.at(1).localPath, QStringLiteral("C:/pics/b.jpeg"));
    EXPECT_FALSE(out.contains(QStringLiteral("file:///")));
    for (const QString &n : names)
        EXPECT_TRUE(out.contains(QStringLiteral("http://wx.example/wx/gh_1/") + n)) << qPrintable(n);

    const QByteArray page = NewsPage(out);
    const QString text = decodeGb(page);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"gb2312\" />")));
    EXPECT_TRUE(text.endsWith(out + QStringLiteral("</html>")));
    EXPECT_FALSE(text.contains(QStringLiteral("</head>")));
    EXPECT_NE(page, text.toUtf8());  // not UTF-8: the Chinese text is in the page's own code page
}

TEST(WeChatNews, TwoArticlesWithTwoPicturesEachArePublishedWithPublicAddresses)
{
    if (qEnvironmentVariable("TAVRO_TEST_FTP").isEmpty()) {
        if (!qEnvironmentVariable("CI").isEmpty())
            FAIL() << "no FTP server named in TAVRO_TEST_FTP (the test command starts one)";
        GTEST_SKIP() << "no FTP server named in TAVRO_TEST_FTP: run scripts/test.sh, or eval \"$(scripts/ftp-server.sh start DIR PORT)\"";
    }
    QTemporaryDir local;
    // The file is closed when f goes out of scope, so its bytes are on disk before the path is
    // used.
    const auto picture = [&](const char *name, const QByteArray &bytes) {
        const QString path = local.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    const QString p1 = picture("p1.jpg", "one"), p2 = picture("p2.png", "two"), p3 = picture("p3.jpeg", "three"), p4 = picture("p4.gif", "four");
    const auto img = [](const QString &path) { return QStringLiteral("<IMG src=\"file:///") + path.mid(1) + QStringLiteral("\">"); };
    QList<NewsArticle> articles = {
        {QStringLiteral("1"), QStringLiteral("新品"), QStringLiteral("摘要"), QStringLiteral("<BODY>春装") + img(p1) + img(p2) + QStringLiteral("</BODY>"),
         QByteArray("cover1"), QStringLiteral(".jpg")},
        {QStringLiteral("2"), QStringLiteral("特价"), QString(), QStringLiteral("<BODY>夏装") + img(p3) + img(p4) + QStringLiteral("</BODY>"),
         QByteArray("cover2"), QStringLiteral(".jpg")},
    };
    // Copy taken before publishing, to show later that the rewritten addresses did not reach the
    // caller's bodies.
    const QList<NewsArticle> stored = articles;
    const UploadSite site = siteAt();
    const QString wxNo = QStringLiteral("gh_test_") + QString::number(QCoreApplication::applicationPid());
    const QList<PublishedArticle> published = PublishNewsArticles(site, wxNo, QStringLiteral("000001"), articles, local.path());
    ASSERT_EQ(published.size(), 2);

    const QDir remote(qEnvironmentVariable("TAVRO_TEST_FTP_ROOT") + QStringLiteral("/site/wx/") + wxNo);
    // Two pictures, a page and a cover for each of two articles make eight files. The whole folder
    // is compared, so a surplus file fails too.
    const QStringList expected{QStringLiteral("000001_1_0.jpg"), QStringLiteral("000001_1_1.png"), QStringLiteral("000001_2_0jpeg"),
                               QStringLiteral("000001_2_1.gif"), QStringLiteral("000001_1.html"), QStringLiteral("000001_2.html"),
                               QStringLiteral("000001_1.jpg"), QStringLiteral("000001_2.jpg")};
    QStringList files = remote.entryList(QDir::Files);
    files.sort();
    QStringList want = expected;
    want.sort();
    EXPECT_EQ(files, want);
    QFile f(remote.filePath(QStringLiteral("000001_1_1.png")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // These are the bytes written to p2.png, the second picture of article 1, so the name and the
    // content belong together.
    EXPECT_EQ(f.readAll(), QByteArray("two"));
    QFile page(remote.filePath(QStringLiteral("000001_2.html")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = decodeGb(page.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("夏装")));
    EXPECT_TRUE(text.contains(PublicAddress(site, wxNo, QStringLiteral("000001_2_0jpeg"))));
    EXPECT_FALSE(text.contains(QStringLiteral("file:///")));
    EXPECT_EQ(published.at(0).pageUrl, QStringLiteral("http://wx.example/wx/") + wxNo + QStringLiteral("/000001_1.html"));
    // The cover address ends in a blank that the file name on the site does not have.
    EXPECT_EQ(published.at(1).coverUrl, QStringLiteral("http://wx.example/wx/") + wxNo + QStringLiteral("/000001_2.jpg "));
    for (int i = 0; i < articles.size(); ++i)
        EXPECT_EQ(articles.at(i).body, stored.at(i).body);  // the stored bodies keep their local addresses

    // Publishing again replaces the files.
    articles[0].cover = "cover1b";
    PublishNewsArticles(site, wxNo, QStringLiteral("000001"), articles, local.path());
    QFile cover(remote.filePath(QStringLiteral("000001_1.jpg")));
    ASSERT_TRUE(cover.open(QIODevice::ReadOnly));
    EXPECT_EQ(cover.readAll(), QByteArray("cover1b"));
    QDir(remote).removeRecursively();

    // Names that would leave the account's folder, and a site that is not there.
    EXPECT_THROW(UploadFileToSite(site, QStringLiteral("../other"), QStringLiteral("x.jpg"), p1), UserError);
    // The account is valid here and the file name does the climbing; the call before tested the
    // account.
    EXPECT_THROW(UploadFileToSite(site, wxNo, QStringLiteral("../../etc/x"), p1), UserError);
    UploadSite dead = site;
    // Listening on port 0 lets the system pick a free port; once closed again, that port has
    // nobody answering on it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    dead.port = probe.serverPort();
    probe.close();
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(UploadFileToSite(dead, wxNo, QStringLiteral("x.jpg"), p1), UserError);
    // Fifteen seconds leave some room above the ten-second timeout set in siteAt, so the error has
    // to come within about one timeout.
    EXPECT_LT(t.elapsed(), 15000);
}
