/*
 * Checks the list of web sites kept in a central database: which addresses may be opened, what a
 * double click passes to the desktop, and how rows are added and edited. The fixture builds a WEB
 * table in a second database and lets a test site answer with an XML configuration that leads the
 * list there. URL handlers turn desktop calls into entries of a recorder. Tests open the list
 * through the menu after this setup, move its dataset cursor and compare with the central table,
 * because the list itself keeps the rows it read.
 */
#include "centralwebsite.h"
#include "linksfixture.h"

#include "tavro/core/baseinfo.h"
#include "tavro/links/weblinks.h"
#include "tavro/widgets/datagrid.h"

#include <QAction>
#include <QDesktopServices>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::links;

TEST(WebLinks, OnlyWebAddressesAreOpened)
{
    struct Case {
        const char *address, *url;
    } cases[] = {
        {"", "about:blank"},
        {"  ", "about:blank"},
        {"https://shop.example.com/a?b=1", "https://shop.example.com/a?b=1"},
        {"www.example.com", "http://www.example.com"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"/usr/bin/xterm", ""},
        {"ftp://example.com/x", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WebLinkUrl(QString::fromUtf8(c.address)).toString(), QString::fromUtf8(c.url)) << c.address;
}

// Receives what the list asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name, so it has to stay a slot called open that takes a
    // QUrl.
    void open(const QUrl &url) { urls << url; }
};

namespace {

class WebLinksTest : public linkstest::LinksWindowTest {
protected:
    void SetUp() override
    {
        LinksWindowTest::SetUp();
        if (IsSkipped())
            return;
        for (const char *t : {"01", "02", "03"})
            grant("996001", t);
        core::Login().OrganCode = QStringLiteral("A");
        nameCentralSite(core::ini::CentralSiteBKey, site.url());
        Connection &c = otherDatabase(true);
        centralDb = c.currentDatabase();
        c.execSchema(QStringLiteral("CREATE TABLE WEB (WebNo {IDENTITY}, WebTittle VARCHAR(100), WebType VARCHAR(50), "
                                    "WebDes VARCHAR(1000), WebUrl VARCHAR(200), Memo VARCHAR(50))"));
        c.exec(QStringLiteral("INSERT INTO WEB (WebTittle, WebType, WebDes, WebUrl, Memo) VALUES (?,?,?,?,?)"),
               {QStringLiteral("服装商城"), QStringLiteral("服装"), QStringLiteral("开店"), QStringLiteral("https://a.example.com"),
                QStringLiteral("五星")});
        c.exec(QStringLiteral("INSERT INTO WEB (WebTittle, WebUrl) VALUES (?, '')"), {QStringLiteral("空网址")});
        central = &c;
        serve(false);
        // The handlers are global to the process and point at this fixture's recorder, so TearDown
        // must remove them before the recorder is destroyed. The about scheme is included because
        // a row without an address opens about:blank.
        for (const char *scheme : {"http", "https", "about"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }

    void TearDown() override
    {
        for (const char *scheme : {"http", "https", "about"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        LinksWindowTest::TearDown();
    }

    void serve(bool dead)
    {
        // Only the server changes for a dead centre; database and login stay as they are. User and
        // password are escaped because markup characters would break the XML, and the
        // four-argument arg() fills all places in one pass, so a %1 inside a password is left
        // alone.
        const ConnectParams p = tavro::test::paramsFor(engine());
        const QString server = dead ? QStringLiteral("127.0.0.1:1") : (p.server.isEmpty() ? QStringLiteral(".") : p.server);
        site.body = QStringLiteral("<config><ip>%1</ip><dbname>%2</dbname><sa>%3</sa><password>%4</password></config>")
                        .arg(server, centralDb, p.user.toHtmlEscaped(), p.password.toHtmlEscaped())
                        .toUtf8();
    }

    core::TfrmRootBaseInfo *openList()
    {
        // The cast gives null when the window is missing or of another type, so callers assert the
        // result before using it.
        EXPECT_TRUE(menu->click(QStringLiteral("N141")));
        coretest::pumpEvents();
        return qobject_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QStringLiteral("frmQryWebFinfo")));
    }

    static void moveTo(core::TfrmRootBaseInfo *list, const QString &title)
    {
        // Without a matching title the cursor stays where it was; with several, the last match
        // wins.
        for (int r = 0; r < list->dtsBaseData.rowCount(); ++r)
            if (list->dtsBaseData.value(r, QStringLiteral("WebTittle")).toString() == title)
                list->dtsBaseData.moveTo(r);
    }

    QStringList titles(Connection &c)
    {
        QStringList out;
        const Dataset rows = c.query(QStringLiteral("SELECT WebTittle FROM WEB ORDER BY WebNo"));
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, QStringLiteral("WebTittle")).toString();
        return out;
    }

    QString centralDb;
    Connection *central = nullptr;
    coretest::CentralWebSite site;
    UrlRecorder recorder;
};

TEST_P(WebLinksTest, UsersReadTheListAndOpenSitesWithADoubleClick)
{
    core::TfrmRootBaseInfo *list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("网络营销"));
    EXPECT_EQ(list->dtsBaseData.rowCount(), 2);
    EXPECT_FALSE(list->findChild<QFrame *>(QStringLiteral("suitbHead"))->isVisible());

    moveTo(list, QStringLiteral("服装商城"));
    list->dbgBaseInfoDblClick();
    moveTo(list, QStringLiteral("空网址"));
    list->dbgBaseInfoDblClick();
    EXPECT_EQ(recorder.urls, (QList<QUrl>{QUrl(QStringLiteral("https://a.example.com")), QUrl(QStringLiteral("about:blank"))}));

    // A hostile address is not handed to the desktop.
    central->exec(QStringLiteral("UPDATE WEB SET WebUrl='file:///etc/passwd' WHERE WebTittle='空网址'"));
    // The open list holds the rows it read, so the changed address shows only after closing and
    // opening it again.
    core::CloseForm(list);
    coretest::pumpEvents();
    list = openList();
    ASSERT_NE(list, nullptr);
    moveTo(list, QStringLiteral("空网址"));
    recorder.urls.clear();
    list->dbgBaseInfoDblClick();
    EXPECT_TRUE(recorder.urls.isEmpty());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("网址无效：file:///etc/passwd")});
}

TEST_P(WebLinksTest, TheKeyChordGivesAddAndEditThatWriteTheCentralTable)
{
    core::TfrmRootBaseInfo *list = openList();
    ASSERT_NE(list, nullptr);
    int editorShown = 0;
    core::ScopedModalRunner runner([&](QWidget *) {
        ++editorShown;
        return 0;
    });
    // Before the key chord the two actions exist but must open no editor; the counter stays 0.
    list->bAdd->trigger();
    list->bEdit->trigger();
    EXPECT_EQ(editorShown, 0);

    QWidget *focus = QApplication::focusWidget();
    // The chord goes to the focused widget if that lies inside the list, otherwise to the list
    // itself.
    QTest::keyClick(focus && list->isAncestorOf(focus) ? focus : list, Qt::Key_X,
                    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(list->findChild<QFrame *>(QStringLiteral("suitbHead"))->isVisible());
    EXPECT_TRUE(list->suitbAdd->isVisible());
    EXPECT_TRUE(list->suitbEdit->isVisible());
    EXPECT_FALSE(list->suitbDeleteOrder->isVisible());

    struct Step {
        const char *action;
        const char *title;
    } steps[] = {{"edit", "O'Neil 商城"}, {"add", "新站'); DROP TABLE WEB; --"}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.action);
        messages.clear();
        core::ScopedModalRunner edit([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            form->findChild<QLineEdit *>(QStringLiteral("suiDBEdit1"))->setText(QString::fromUtf8(s.title));
            form->findChild<QLineEdit *>(QStringLiteral("suidbBrandCode"))->setText(QStringLiteral("https://n.example.com"));
            form->findChild<QToolButton *>(QStringLiteral("suibtSave"))->click();
            EXPECT_FALSE(form->isVisible());
            return 0;
        });
        // The edit has already renamed this row in the central table, but the second pass still
        // finds the old title, because the list was not read again.
        moveTo(list, QStringLiteral("服装商城"));
        (QLatin1String(s.action) == QLatin1String("edit") ? list->bEdit : list->bAdd)->trigger();
        coretest::pumpEvents();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("新增完毕！")});
    }
    // The edited row keeps first place by its WebNo and the added one comes last, with its quotes
    // and SQL text stored unchanged.
    EXPECT_EQ(titles(*central), (QStringList{QStringLiteral("O'Neil 商城"), QStringLiteral("空网址"),
                                             QString::fromUtf8("新站'); DROP TABLE WEB; --")}));
    // The list keeps what it read until it is opened again.
    EXPECT_EQ(list->dtsBaseData.rowCount(), 2);
    list->bDeleteOrder->trigger();
    EXPECT_EQ(titles(*central).size(), 3);
}

TEST_P(WebLinksTest, AnUnreachableCentralServerOpensAnEmptyList)
{
    // This replaces the answer set up by the fixture and has to come before openList(), which is
    // when the list looks for the server.
    serve(true);
    core::TfrmRootBaseInfo *list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("打开数据失败！原因：无法连接中心服务器！")});
    EXPECT_EQ(list->dtsBaseData.rowCount(), 0);
}

TAVRO_INSTANTIATE_ENGINES(WebLinksTest);

} // namespace

#include "test_weblinks.moc"
