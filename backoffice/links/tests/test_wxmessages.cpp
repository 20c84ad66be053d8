/*
 * Drives the message list and its two editors as a user would, then checks the local database, the
 * central database, the folder behind the FTP site and the message boxes. The fixture signs in,
 * writes the ini, serves the central config and opens the list from the menu. runEditor then opens
 * the message editor, lets a lambda fill it and presses save; an article editor opened from inside
 * that lambda is filled by the article member. Choices travel through shared state, so nextFile
 * and article have to be set before the click that uses them.
 */
#include "wechatfixture.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/printing.h"
#include "tavro/platform/inifile.h"
#include "tavro/test/screenshot.h"
#include "wechat/htmledit.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tavro;

namespace {

class WeChatMessages : public linkstest::WeChatTest {
protected:
    void SetUp() override
    {
        WeChatTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it has to be
        // checked here. wxNo is then still empty, which TearDown relies on.
        if (IsSkipped())
            return;
        grantModule("990002");
        core::Login().OrganCode = QStringLiteral("01");
        // Process id and engine parameter set the account apart, so runs that share one upload
        // site write to separate folders and find their own central rows by WXNo.
        wxNo = QStringLiteral("gh_msg_") + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') + QString::number(static_cast<int>(GetParam()));
        core::Login().WeChatPublicId = wxNo;
        IniFile ini(iniPath);
        // SiteFolder starts the upload path and PublicRoot the public address: for an account gh,
        // x.jpg lands in site/wx/gh/x.jpg and is addressed as wx/gh/x.jpg under the public root,
        // without the folder name.
        ini.WriteString(QStringLiteral("WeChat"), QStringLiteral("SiteFolder"), QStringLiteral("site"));
        ini.WriteString(QStringLiteral("WeChat"), QStringLiteral("PublicRoot"), QStringLiteral("http://wx.example"));
        servePublishing(qEnvironmentVariable("TAVRO_TEST_FTP"));
        // The lambda reads nextFile when the dialog is asked for, not now, so a test sets it just
        // before clicking a file button. The lambda holds this, so TearDown has to put the old
        // handler back before the fixture is gone.
        previousDialog = core::setOpenFileDialog([this](QWidget *, const QString &, const QString &) { return nextFile; });
        ASSERT_TRUE(menu->click(QStringLiteral("N160")));
        coretest::pumpEvents();
        list = qobject_cast<core::TfrmRootBaseInfo *>(area->activeSubWindow()->widget());
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        core::setOpenFileDialog(previousDialog);
        // Both parts must be non-empty: with an empty wxNo the path would be the wx folder itself,
        // and the recursive removal would take the other accounts with it.
        if (!wxNo.isEmpty() && !ftpRoot().isEmpty())
            QDir(ftpRoot() + QStringLiteral("/site/wx/") + wxNo).removeRecursively();
        WeChatTest::TearDown();
    }

    static QString ftpRoot() { return qEnvironmentVariable("TAVRO_TEST_FTP_ROOT"); }
    static bool haveFtp() { return !qEnvironmentVariable("TAVRO_TEST_FTP").isEmpty(); }

    // The central file: the central database on its first address, the upload site on ftp.
    void servePublishing(const QString &ftp)
    {
        const ConnectParams p = tavro::test::paramsFor(engine());
        // One arg call with seven strings substitutes in a single pass, so a password containing
        // %1 is kept as it is; chained calls would replace inside it.
        site.body = QStringLiteral("<config><ip>%1</ip><ip2>%2</ip2><dbname>%3</dbname><sa>%4</sa><password>%5</password>"
                                   "<user>%6</user><userpassword>%7</userpassword></config>")
                        .arg(p.server.isEmpty() ? QStringLiteral(".") : p.server, ftp, centralDb, p.user.toHtmlEscaped(),
                             p.password.toHtmlEscaped(), qEnvironmentVariable("TAVRO_TEST_FTP_USER"),
                             qEnvironmentVariable("TAVRO_TEST_FTP_PASSWORD"))
                        .toUtf8();
    }

    QString picture(const char *name)
    {
        const QString path = files.filePath(QString::fromUtf8(name));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path, QFileInfo(path).suffix().toLatin1() == "jpeg" ? "JPEG" : nullptr);
        return path;
    }

    // Runs the list's add (or edit) with fill setting up the message editor, then saves it,
    // answering the upload question with upload; article editors opened meanwhile go to article.
    void runEditor(bool add, const std::function<void(QWidget *)> &fill, QMessageBox::StandardButton upload = QMessageBox::No)
    {
        messages.answers = {upload};
        // The runner stands in for the modal loop of each form opened while it is in scope. It is
        // re-entered: fill clicks the add-article button, the article editor arrives here as a
        // second form, is filled and saved, and control returns to fill.
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            if (form->objectName() == QLatin1String("frmWXNewsEdit")) {
                article(form);
                form->findChild<QPushButton *>(QStringLiteral("suibtSave"))->click();
            } else {
                fill(form);
                form->findChild<QAbstractButton *>(QStringLiteral("suibtSave"))->click();
            }
            coretest::pumpEvents();
            // A form that is still visible had its save refused. Yes goes in front of the upload
            // answer, which a refused save has not used, so that it meets the question about
            // leaving.
            if (form->isVisible()) {
                messages.answers.prepend(QMessageBox::Yes);  // leave without saving
                form->close();
            }
            return 0;
        });
        if (add)
            list->bAddExecute();
        else
            list->bEditExecute();
        coretest::pumpEvents();
    }

    // Acts like a user's pick: setCurrentIndex does not emit activated, so the signal is sent by
    // hand to run the form's reaction. An unknown name gives index -1 and leaves nothing selected.
    static void pickType(QWidget *form, const QString &type)
    {
        auto *c = form->findChild<QComboBox *>(QStringLiteral("suidbMsgType"));
        c->setCurrentIndex(c->findText(type));
        emit c->activated(c->currentIndex());
    }
    // setText emits textChanged but not textEdited, so the latter is sent by hand. The assert
    // returns from this helper alone; after a wrong name the calling test goes on.
    static void type(QWidget *form, const char *name, const QString &text)
    {
        auto *e = form->findChild<QLineEdit *>(QLatin1String(name));
        ASSERT_NE(e, nullptr) << name;
        e->setText(text);
        emit e->textEdited(text);
    }

    QString wxNo;
    QTemporaryDir files;
    QString nextFile;
    core::OpenFileDialog previousDialog;
    core::TfrmRootBaseInfo *list = nullptr;
    std::function<void(QWidget *)> article = [](QWidget *) {};
};

TEST_P(WeChatMessages, TwoArticlesWithTwoPicturesEachArePublishedWhileTheStoredBodiesKeepTheirPaths)
{
    if (!haveFtp()) {
        // Under CI a missing server counts as a failure, since a skip there would let the upload
        // go untested without notice.
        if (!qEnvironmentVariable("CI").isEmpty())
            FAIL() << "no FTP server named in TAVRO_TEST_FTP (the test command starts one)";
        GTEST_SKIP() << "no FTP server named in TAVRO_TEST_FTP: run scripts/test.sh, or eval \"$(scripts/ftp-server.sh start DIR PORT)\"";
    }
    // Article n takes pictures 2n and 2n+1: article 0 gets p1.jpg and p2.png, article 1 gets
    // 图三.jpeg and p4.jpg. The third has a non-ASCII name and a longer extension, which shows in
    // the remote names.
    const QStringList pictures{picture("p1.jpg"), picture("p2.png"), picture("图三.jpeg"), picture("p4.jpg")};
    const QString cover = picture("cover.jpg");
    int articleNo = 0;
    article = [&](QWidget *form) {
        const int n = articleNo++;
        form->findChild<QLineEdit *>(QStringLiteral("suidbTittle"))->setText(QStringLiteral("文章%1").arg(n + 1));
        // The apostrophe checks that the text is stored intact and does not end a quoted SQL
        // string early.
        form->findChild<QPlainTextEdit *>(QStringLiteral("suidbDescription"))->setPlainText(QStringLiteral("摘要'%1").arg(n + 1));
        auto *body = form->findChild<links::THtmlEdit *>(QStringLiteral("HtmlEdit1"));
        body->setHtmlText(QStringLiteral("<p>正文%1</p>").arg(n + 1));
        body->EditCommands()->InsertImage(pictures.at(2 * n));
        body->EditCommands()->InsertImage(pictures.at(2 * n + 1));
        nextFile = cover;
        form->findChild<QPushButton *>(QStringLiteral("btCover"))->click();
        test::saveScreenshot(form, QStringLiteral("wx-news-edit"));
    };
    runEditor(true, [&](QWidget *form) {
        type(form, "suidbMsgName", QStringLiteral("新品"));
        pickType(form, QStringLiteral("新闻"));
        auto *add = form->findChild<QPushButton *>(QStringLiteral("btNewsAdd"));
        // A click returns after the article editor has been filled, saved and closed, so both rows
        // are in the grid when it is counted.
        add->click();
        add->click();
        EXPECT_EQ(form->findChild<QTableWidget *>(QStringLiteral("dbgNews"))->rowCount(), 2);
        test::saveScreenshot(form, QStringLiteral("wx-msg-edit"));
    }, QMessageBox::Yes);
    ASSERT_EQ(messages.texts().value(0), QStringLiteral("保存成功，是否需要上传到服务器以便正常回复？")) << qPrintable(messages.texts().join(QLatin1Char('|')));
    EXPECT_EQ(messages.texts().mid(1), QStringList{QStringLiteral("保存成功")});

    const QString msgId = db().scalar(QStringLiteral("SELECT MsgID FROM WXMsgData WHERE MsgName='新品'")).toString();
    ASSERT_FALSE(msgId.isEmpty());
    const Dataset local = db().query(QStringLiteral("SELECT NewsNO, NewsContent, PicUrl, Description FROM WXNews WHERE MsgID=? ORDER BY NewsNO"), Params{msgId});
    ASSERT_EQ(local.rowCount(), 2);
    const QDir remote(ftpRoot() + QStringLiteral("/site/wx/") + wxNo);
    QStringList expected;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QString newsNo = local.value(i, QStringLiteral("NewsNO")).toString();
        // The remote names of an article are built on this: message 000007 with article 12 gives
        // 000007_12.
        const QString stem = msgId + QLatin1Char('_') + newsNo;
        const QString body = local.value(i, QStringLiteral("NewsContent")).toString();
        // The stored body keeps the local addresses.
        EXPECT_TRUE(body.contains(QStringLiteral("file://") + pictures.at(2 * i))) << qPrintable(body);
        // The cover address is stored with a blank after .jpg, while the uploaded file, listed in
        // expected, has none.
        EXPECT_EQ(local.value(i, QStringLiteral("PicUrl")).toString(), QStringLiteral("http://wx.example/wx/") + wxNo + QLatin1Char('/') + stem + QStringLiteral(".jpg "));
        EXPECT_EQ(local.value(i, QStringLiteral("Description")).toString(), QStringLiteral("摘要'%1").arg(i + 1));
        // The remote extension is the last four characters of the local name: p1.jpg gives _0.jpg,
        // but 图三.jpeg gives _0jpeg, without a dot.
        const QString first = stem + QStringLiteral("_0") + pictures.at(2 * i).right(4);
        const QString second = stem + QStringLiteral("_1") + pictures.at(2 * i + 1).right(4);
        expected << first << second << stem + QStringLiteral(".html") << stem + QStringLiteral(".jpg");
        QFile page(remote.filePath(stem + QStringLiteral(".html")));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        QStringDecoder gb("GB18030");
        const QString text = gb.decode(page.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("正文%1").arg(i + 1)));
        EXPECT_TRUE(text.contains(QStringLiteral("http://wx.example/wx/") + wxNo + QLatin1Char('/') + first)) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("http://wx.example/wx/") + wxNo + QLatin1Char('/') + second));
        EXPECT_FALSE(text.contains(QStringLiteral("file://")));
    }
    // Pins the dotless name as a literal, because expected derives it with right(4) and does not
    // show what that yields for jpeg.
    EXPECT_TRUE(expected.contains(msgId + QLatin1Char('_') + local.value(1, QStringLiteral("NewsNO")).toString() + QStringLiteral("_0jpeg")));
    // The whole folder is compared, so a surplus file fails as well as a lacking one. Two articles
    // with two pictures, a page and a cover each make eight files.
    QStringList files = remote.entryList(QDir::Files);
    files.sort();
    expected.sort();
    EXPECT_EQ(files, expected);

    const Dataset news = central->query(QStringLiteral("SELECT NewsNO, URL, PicUrl FROM WXNews WHERE WXNo=? ORDER BY NewsNO"), Params{wxNo});
    ASSERT_EQ(news.rowCount(), 2);
    EXPECT_EQ(news.value(0, QStringLiteral("URL")).toString(),
              QStringLiteral("http://wx.example/wx/") + wxNo + QLatin1Char('/') + msgId + QLatin1Char('_') + local.value(0, QStringLiteral("NewsNO")).toString() + QStringLiteral(".html"));
    EXPECT_TRUE(news.value(1, QStringLiteral("PicUrl")).toString().endsWith(QStringLiteral(".jpg ")));
    EXPECT_EQ(central->scalar(QStringLiteral("SELECT MsgType FROM WXMsgData WHERE WXNo=? AND MsgID=?"), Params{wxNo, msgId}).toInt(), 3);

    // Saving again renumbers the articles; the central copy keeps the old numbers until uploaded.
    list->dtsBaseData.locate(QStringLiteral("MsgID"), msgId);
    messages.clear();
    runEditor(false, [&](QWidget *form) { type(form, "suidbMsgName", QStringLiteral("新品二")); }, QMessageBox::No);
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("保存成功，是否需要上传到服务器以便正常回复？"), QStringLiteral("保存成功")}));
    // The articles were not touched in this run, yet saving the message gives them new numbers.
    // Uploaded names contain the number, so the published files still carry the old ones.
    const Dataset renumbered = db().query(QStringLiteral("SELECT NewsNO FROM WXNews WHERE MsgID=? ORDER BY NewsNO"), Params{msgId});
    ASSERT_EQ(renumbered.rowCount(), 2);
    EXPECT_NE(renumbered.value(0, QStringLiteral("NewsNO")).toString(), local.value(0, QStringLiteral("NewsNO")).toString());
    EXPECT_EQ(central->scalar(QStringLiteral("SELECT NewsNO FROM WXNews WHERE WXNo=? ORDER BY NewsNO"), Params{wxNo}).toString(),
              local.value(0, QStringLiteral("NewsNO")).toString());
}

TEST_P(WeChatMessages, PictureAndVoiceMessagesPublishTheirFileUnderTheMessageNumber)
{
    if (!haveFtp())
        GTEST_SKIP() << "no FTP server named in TAVRO_TEST_FTP";
    const QString voice = files.filePath(QStringLiteral("欢迎词.mp3"));
    QFile v(voice);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("ID3 voice");
    v.close();
    struct Case {
        const char *type;
        QString file;
        const char *button;
        QString ext;
    };
    const Case cases[] = {{"图片", picture("pic.jpg"), "btPicture", QStringLiteral(".jpg")}, {"语音", voice, "btVoice", QStringLiteral(".mp3")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        messages.clear();
        // The title is typed before the file is chosen, because choosing a voice file replaces the
        // title with the file's name, as checked below; typing afterwards would overwrite it.
        runEditor(true, [&](QWidget *form) {
            type(form, "suidbMsgName", QString::fromUtf8(c.type));
            pickType(form, QString::fromUtf8(c.type));
            type(form, "suidbTittle", QStringLiteral("标题"));
            nextFile = c.file;
            form->findChild<QPushButton *>(QLatin1String(c.button))->click();
        }, QMessageBox::Yes);
        // A failed upload puts its error between the question and the final message, so a single
        // text after the question means that none was reported.
        EXPECT_EQ(messages.texts().mid(1), QStringList{QStringLiteral("保存成功")}) << qPrintable(messages.texts().join(QLatin1Char('|')));
        const Dataset row = db().query(QStringLiteral("SELECT MsgID, Tittle, URL FROM WXMsgData WHERE MsgName=?"), Params{QString::fromUtf8(c.type)});
        ASSERT_EQ(row.rowCount(), 1);
        const QString msgId = row.text(QStringLiteral("MsgID"));
        const QString address = QStringLiteral("http://wx.example/wx/") + wxNo + QLatin1Char('/') + msgId + c.ext;
        EXPECT_EQ(row.text(QStringLiteral("URL")), address);
        EXPECT_TRUE(QFile::exists(ftpRoot() + QStringLiteral("/site/wx/") + wxNo + QLatin1Char('/') + msgId + c.ext));
        // The first upload's central row already carries the public address.
        EXPECT_EQ(central->scalar(QStringLiteral("SELECT URL FROM WXMsgData WHERE WXNo=? AND MsgID=?"), Params{wxNo, msgId}).toString(), address);
        if (c.ext == QLatin1String(".mp3"))
            EXPECT_EQ(row.text(QStringLiteral("Tittle")), QStringLiteral("欢迎词.mp3"));
    }

    // An upload site that does not answer: the error is shown, the message stays saved.
    servePublishing(QStringLiteral("127.0.0.1:1"));
    messages.clear();
    runEditor(true, [&](QWidget *form) {
        type(form, "suidbMsgName", QStringLiteral("坏"));
        pickType(form, QStringLiteral("图片"));
        type(form, "suidbTittle", QStringLiteral("标题"));
        nextFile = picture("bad.jpg");
        form->findChild<QPushButton *>(QStringLiteral("btPicture"))->click();
    }, QMessageBox::Yes);
    const QStringList said = messages.texts();
    ASSERT_EQ(said.size(), 3) << qPrintable(said.join(QLatin1Char('|')));
    EXPECT_EQ(said.at(0), QStringLiteral("保存成功，是否需要上传到服务器以便正常回复？"));
    EXPECT_TRUE(said.at(1).startsWith(QStringLiteral("上传出错！原因："))) << qPrintable(said.at(1));
    EXPECT_EQ(messages.shown.at(1).caption, QStringLiteral("错误"));
    EXPECT_EQ(said.at(2), QStringLiteral("保存成功"));
    EXPECT_EQ(count(db(), QStringLiteral("WXMsgData WHERE MsgName='坏'")), 1);
}

TEST_P(WeChatMessages, SavesAreRefusedUntilTheMessageIsComplete)
{
    // This row already answers the follow event, which the last part of the test needs. It is also
    // the one row counted after the refusals, when nothing else may have been saved.
    exec("INSERT INTO WXMsgData (MsgID, WXNo, MsgName, MsgType, Subscribe) VALUES ('000099', 'gh', '关注', 1, 1)");
    struct Case {
        const char *why;
        const char *type;
        std::function<void(QWidget *)> more;
        QString message;
    };
    const auto noop = [](QWidget *) {};
    // more fills in just enough to reach the check that is meant: the picture case without a file
    // has a title, because a missing title is reported first.
    const Case cases[] = {
        {"text", "文本", noop, QStringLiteral("文本内容不能为空")},
        {"picture without title", "图片", noop, QStringLiteral("标题不能为空")},
        {"picture without picture", "图片", [](QWidget *f) { type(f, "suidbTittle", QStringLiteral("t")); }, QStringLiteral("请上传图片")},
        {"news without articles", "新闻", noop, QStringLiteral("请新增新闻内容并记录数不能大于8条")},
        {"link", "网址", noop, QStringLiteral("网址不能为空")},
        {"voice", "语音", noop, QStringLiteral("请上传语音")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        messages.clear();
        runEditor(true, [&](QWidget *form) {
            type(form, "suidbMsgName", QStringLiteral("名"));
            pickType(form, QString::fromUtf8(c.type));
            c.more(form);
        });
        // The refusal comes first and the question about leaving follows it. value(0) gives an
        // empty string when no message was shown, so the comparison fails instead of reading past
        // the end.
        EXPECT_EQ(messages.texts().value(0), c.message);
    }
    // No name; no public account.
    messages.clear();
    runEditor(true, [](QWidget *f) { pickType(f, QStringLiteral("网址")); });
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("名称不能为空"));
    core::Login().WeChatPublicId.clear();
    messages.clear();
    runEditor(true, [](QWidget *f) {
        type(f, "suidbMsgName", QStringLiteral("名"));
        pickType(f, QStringLiteral("网址"));
        type(f, "suidbMUrl", QStringLiteral("http://shop"));
    });
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("请在微信公众接口中设置微信公众ID！"));
    EXPECT_EQ(count(db(), QStringLiteral("WXMsgData")), 1);

    // A second follow reply is refused and the box cleared; the link message then saves.
    core::Login().WeChatPublicId = wxNo;
    messages.clear();
    bool stillTicked = true;
    runEditor(true, [&](QWidget *f) {
        type(f, "suidbMsgName", QStringLiteral("链接"));
        pickType(f, QStringLiteral("网址"));
        type(f, "suidbMUrl", QStringLiteral("http://shop"));
        // click toggles the box as a user would, and the refusal clears it again at once. The
        // seeded reply belongs to account gh and not to the current one, so the limit of one
        // follow reply applies across accounts.
        f->findChild<QCheckBox *>(QStringLiteral("suichkSubscribe"))->click();
        stillTicked = f->findChild<QCheckBox *>(QStringLiteral("suichkSubscribe"))->isChecked();
    });
    EXPECT_FALSE(stillTicked);
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("已经有一条消息是被关注后自动回复的，关注事件只能回复一条消息，请检查其他消息是否已设置。"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Subscribe FROM WXMsgData WHERE MsgName='链接'")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT WXNo FROM WXMsgData WHERE MsgName='链接'")).toString(), wxNo);
}

TEST_P(WeChatMessages, AnArticleNeedsTitleBodyAndCoverAndItsFontSizesFollowTheDropDown)
{
    QStringList refusals;
    double firstSize = 0, seventhSize = 0;
    article = [&](QWidget *form) {
        auto *save = form->findChild<QPushButton *>(QStringLiteral("suibtSave"));
        auto *body = form->findChild<links::THtmlEdit *>(QStringLiteral("HtmlEdit1"));
        messages.clear();
        // Saves with nothing filled in, with a title, with a picture as body and with text as
        // body. Each step meets one complaint or shows that it stays, which gives the four
        // refusals expected below.
        save->click();
        form->findChild<QLineEdit *>(QStringLiteral("suidbTittle"))->setText(QStringLiteral("标题"));
        save->click();
        body->EditCommands()->InsertImage(picture("only.jpg"));  // a picture alone is no body
        save->click();
        body->setHtmlText(QStringLiteral("<p>正文</p>"));
        save->click();
        // Taken now, since runEditor presses save once more after this lambda; the texts after
        // these four are checked separately with mid.
        refusals = messages.texts();
        body->selectAll();
        auto *size = form->findChild<QComboBox *>(QStringLiteral("cbFontSize"));
        EXPECT_EQ(size->currentText(), QStringLiteral("三号"));
        // activated carries the index to the form without moving the box itself, so the entries 0
        // and 6 are tried directly.
        emit size->activated(0);
        firstSize = body->textCursor().charFormat().fontPointSize();
        emit size->activated(6);
        seventhSize = body->textCursor().charFormat().fontPointSize();
    };
    runEditor(true, [&](QWidget *form) {
        type(form, "suidbMsgName", QStringLiteral("新闻"));
        pickType(form, QStringLiteral("新闻"));
        form->findChild<QPushButton *>(QStringLiteral("btNewsAdd"))->click();
        EXPECT_EQ(form->findChild<QTableWidget *>(QStringLiteral("dbgNews"))->rowCount(), 0);
    });
    EXPECT_EQ(refusals, (QStringList{QStringLiteral("标题不能为空"), QStringLiteral("正文不能为空"), QStringLiteral("正文不能为空"),
                                     QStringLiteral("请选择封面图片")}));
    // The article is refused once more at its save; the message, with no article, at its own, and
    // leaving it asks first.
    EXPECT_EQ(messages.texts().mid(refusals.size()),
              (QStringList{QStringLiteral("请选择封面图片"), QStringLiteral("请新增新闻内容并记录数不能大于8条"),
                           QStringLiteral("基本资料未保存,是否要退出吗？")}));
    EXPECT_DOUBLE_EQ(firstSize, links::THtmlFont::PointSize(3));   // "一号" sends 0, which falls back to 3
    EXPECT_DOUBLE_EQ(seventhSize, links::THtmlFont::PointSize(6)); // "七号" sends 6
    EXPECT_EQ(count(db(), QStringLiteral("WXNews")), 0);
}

TEST_P(WeChatMessages, TheTypeTreeFiltersAndPresetsAndANewsMessageHoldsEightArticles)
{
    // One message of each of three types, so a filter on a type must give one row and the root all
    // three.
    exec("INSERT INTO WXMsgData (MsgID, WXNo, MsgName, MsgType) VALUES (?,?,?,?)",
         {{"000001", "gh", "文一", 1}, {"000002", "gh", "新一", 3}, {"000003", "gh", "声一", 5}});
    for (int i = 1; i <= 8; ++i)
        exec("INSERT INTO WXNews (NewsNO, MsgID, WXNo, Tittle) VALUES (?, '000002', 'gh', ?)", {{QString::number(i), QStringLiteral("文%1").arg(i)}});
    auto *tree = list->findChild<QTreeWidget *>(QStringLiteral("tvMsgType"));
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("回复类型"));
    ASSERT_EQ(root->childCount(), 3);
    struct Case {
        QTreeWidgetItem *node;
        int rows;
    };
    // The root comes last, which leaves the list unfiltered for the steps below. setCurrentItem
    // does not count as a click, so itemClicked is sent by hand.
    for (const Case &c : {Case{root->child(1), 1}, Case{root->child(2), 1}, Case{root, 3}}) {
        tree->setCurrentItem(c.node);
        emit tree->itemClicked(c.node, 0);
        EXPECT_EQ(list->dtsBaseData.rowCount(), c.rows) << qPrintable(c.node->text(0));
    }
    // A new message starts with the selected type.
    tree->setCurrentItem(root->child(2));
    QString shownType;
    // The lambda reads the preset and leaves the name empty, so the save is refused and no row is
    // added to the counts below.
    runEditor(true, [&](QWidget *f) { shownType = f->findChild<QComboBox *>(QStringLiteral("suidbMsgType"))->currentText(); });
    EXPECT_EQ(shownType, QStringLiteral("语音"));
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("名称不能为空"), QStringLiteral("基本资料未保存,是否要退出吗？")}));
    messages.clear();

    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("MsgID"), QStringLiteral("000002")));
    // Each starts with the opposite of the expected value, so a lambda that never runs cannot
    // pass.
    bool addEnabled = true, editEnabled = false, newsShown = false;
    int rows = 0;
    runEditor(false, [&](QWidget *f) {
        addEnabled = f->findChild<QPushButton *>(QStringLiteral("btNewsAdd"))->isEnabled();
        editEnabled = f->findChild<QPushButton *>(QStringLiteral("btNewsEdit"))->isEnabled();
        newsShown = f->findChild<QWidget *>(QStringLiteral("pnlNews"))->isVisible() && !f->findChild<QWidget *>(QStringLiteral("pnlText"))->isVisible();
        rows = f->findChild<QTableWidget *>(QStringLiteral("dbgNews"))->rowCount();
    });
    EXPECT_FALSE(addEnabled);
    EXPECT_TRUE(editEnabled);
    EXPECT_TRUE(newsShown);
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("保存成功，是否需要上传到服务器以便正常回复？"), QStringLiteral("保存成功")}));

    // Deleting: a message's articles go with it; one a keyword still answers with stays.
    exec("INSERT INTO WXAutoReplay (WXAutoNo, WXNo, ReciveCode, MsgID) VALUES ('000001', 'gh', 'hi', '000001')");
    struct Delete {
        const char *msgId;
        int messagesLeft, articlesLeft;
        QStringList shown;
    };
    // Three messages less 000002 leave two, and its eight articles go with it. Deleting 000001 is
    // refused, so the counts stay at two and zero.
    const Delete deletes[] = {
        {"000002", 2, 0, {QStringLiteral("确实要删除该资料吗？")}},
        {"000001", 2, 0, {QStringLiteral("确实要删除该资料吗？"), QStringLiteral("该记录可能已经发生业务关系！，不能删除")}},
    };
    for (const Delete &d : deletes) {
        SCOPED_TRACE(d.msgId);
        messages.clear();
        // Yes confirms the deletion in both cases; for 000001 the refusal comes after the
        // confirmation.
        messages.answers = {QMessageBox::Yes};
        ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("MsgID"), QString::fromLatin1(d.msgId)));
        list->bDeleteOrderExecute();
        EXPECT_EQ(messages.texts(), d.shown);
        EXPECT_EQ(count(db(), QStringLiteral("WXMsgData")), d.messagesLeft);
        EXPECT_EQ(count(db(), QStringLiteral("WXNews")), d.articlesLeft);
    }
}

// TEST_P bodies run only once instantiated; the engine parameter is also part of wxNo.
TAVRO_INSTANTIATE_ENGINES(WeChatMessages);

} // namespace
