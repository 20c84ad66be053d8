/*
 * Opens the WeChat dialogs through their menu commands, fills them in by widget name and checks
 * the message boxes, the local rows in db() and the central rows in central. Most tests go through
 * runDialog, whose result tells whether the dialog accepted the input and closed or stayed open.
 * The dialogs read the public account from core::Login(), so tests that upload set it first. How a
 * central failure is handled differs by dialog: the voucher campaign keeps its local row, while a
 * keyword save or deletion leaves the local table as it was. The help pages are tested both
 * through the links in the dialogs and as a set of files.
 */
#include "wechatfixture.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/commandregistry.h"
#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/scrambler.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/test/programfolder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavro;

namespace {

// Adds dialog helpers to the shared WeChat fixture. type and pick use ASSERT, which returns from
// the helper alone: the test goes on after a missing widget, with the failure recorded.
class WeChatWindows : public linkstest::WeChatTest {
protected:
    // Opens the command's dialog, lets fill set it up and presses the button; the dialog is
    // cancelled when it stays open. True when the dialog closed by itself.
    bool runDialog(const char *command, const std::function<void(QWidget *)> &fill, const char *button)
    {
        bool closed = false;
        // The runner has to be in place before the menu click below, because the dialog opens
        // during that click and this lambda then acts as the operator. The result travels out
        // through closed, as the return value belongs to the dialog.
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            fill(form);
            form->findChild<QPushButton *>(QLatin1String(button))->click();
            coretest::pumpEvents();
            // Read after the events are pumped and before the dialog is closed by hand; later it
            // would be true for a refused input as well.
            closed = !form->isVisible();
            if (!closed)
                form->close();
            return 0;
        });
        EXPECT_TRUE(menu->click(QString::fromLatin1(command)));
        coretest::pumpEvents();
        return closed;
    }

    static void type(QWidget *form, const char *name, const QString &text)
    {
        auto *e = form->findChild<QLineEdit *>(QLatin1String(name));
        ASSERT_NE(e, nullptr) << name;
        // setText does not emit textEdited, so a handler that waits for real typing needs that
        // signal sent separately, as the membership card test does.
        e->setText(text);
    }
    static void pick(QWidget *form, const char *name, const QString &text)
    {
        auto *c = form->findChild<QComboBox *>(QLatin1String(name));
        ASSERT_NE(c, nullptr) << name;
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << name << " " << qPrintable(text);
        c->setCurrentIndex(i);
        // Qt emits activated for a choice made by the user, not for setCurrentIndex. It is sent by
        // hand after the index is set, so that handlers read the new entry.
        emit c->activated(i);
    }
    static void date(QWidget *form, const char *name, const QDate &d)
    {
        form->findChild<TDateInput *>(QLatin1String(name))->setDate(d);
    }

    // Reply messages: 000001 news of one article, 000002 news of two, 000003 text.
    void seedMessages()
    {
        // Just 000001 is both news and the owner of a single article: 000002 has two and 000003 is
        // text with none. The voucher dialog's choice list depends on this.
        exec("INSERT INTO WXMsgData (MsgID, WXNo, MsgName, MsgType) VALUES (?,?,?,?)",
             {{"000001", "gh_shop", "开业活动", 3}, {"000002", "gh_shop", "双新闻", 3}, {"000003", "gh_shop", "欢迎", 1}});
        exec("INSERT INTO WXNews (NewsNO, MsgID, WXNo, Tittle) VALUES (?,?,?,?)",
             {{"1", "000001", "gh_shop", "甲"}, {"2", "000002", "gh_shop", "乙"}, {"3", "000002", "gh_shop", "丙"}});
    }
};

// AppID and merchant number of a kind go together, and once both are filled the key is required.
// Each case opens the dialog anew on the stored WeChat row and types only what differs, so a
// refused case must leave nothing behind: the next one expects to see oldkey again. The last case
// fills the Alipay side completely and is saved.
TEST_P(WeChatWindows, PaymentSettingsCheckEachKindAndKeepTheKeysScrambled)
{
    grantModule("990004");
    // A row saved before the kind column was filled counts as WeChat Pay.
    exec("INSERT INTO WXPaySet (WTType, AppID, MachID, PartnerKey) VALUES (NULL, 'wxold', 'm1', ?)", {{ScrambleText(QStringLiteral("oldkey"))}});
    struct Case {
        const char *why;
        QList<std::pair<const char *, const char *>> typed;
        const char *message;  // nullptr: saved
    };
    const Case cases[] = {
        {"AppID without merchant", {{"suidbWXMachID", ""}}, "微信商户号MachID不能为空！"},
        {"merchant without AppID", {{"suidbWXAppID", ""}}, "微信AppID不能为空！"},
        {"WeChat without key", {{"suidbWXPartnerKey", ""}}, "PartnerKey不能为空！"},
        {"Alipay PID alone", {{"suidbAliAppID", "2088000000000001"}}, "支付宝帐号不能为空！"},
        {"Alipay account alone", {{"suidbAliMachID", "shop@pay"}}, "支付宝PID：不能为空！"},
        {"Alipay without key", {{"suidbAliAppID", "2088000000000001"}, {"suidbAliMachID", "shop@pay"}}, "支付宝KEY不能为空！"},
        {"complete", {{"suidbAliAppID", "2088000000000001"}, {"suidbAliMachID", "shop@pay"}, {"suidbAliPartnerKey", "ali'key"}}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        messages.clear();
        QLineEdit *key = nullptr;
        QString shownKey;
        const bool closed = runDialog("N118", [&](QWidget *form) {
            key = form->findChild<QLineEdit *>(QStringLiteral("suidbWXPartnerKey"));
            // Taken before the typing below, so it is the key as the dialog loaded and unscrambled
            // it. The field masks it on screen, but text() still gives the plain value.
            shownKey = key->text();
            EXPECT_EQ(key->echoMode(), QLineEdit::Password);
            for (const auto &[name, text] : c.typed)
                type(form, name, QString::fromUtf8(text));
        }, "suibtSave");
        EXPECT_EQ(shownKey, QStringLiteral("oldkey"));
        EXPECT_EQ(closed, c.message == nullptr);
        EXPECT_EQ(messages.texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    }
    const Dataset rows = db().query(QStringLiteral("SELECT WTType, WXUrl, AppID, PartnerKey, barW, barH FROM WXPaySet ORDER BY WTType"));
    // Two rows, one per kind: the old row with an empty kind became kind 0 instead of staying
    // beside a new one, and Alipay was added as kind 1. Sorting by WTType makes them rows 0 and 1.
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, QStringLiteral("WTType")).toInt(), 0);
    EXPECT_EQ(rows.value(0, QStringLiteral("AppID")).toString(), QStringLiteral("wxold"));
    // The old row had no width; saving filled in the default.
    EXPECT_EQ(rows.value(0, QStringLiteral("barW")).toString(), QStringLiteral("200"));
    EXPECT_TRUE(rows.value(0, QStringLiteral("WXUrl")).toString().endsWith(QStringLiteral(":808/wx/PHP1/demo/native_dynamic_qrcode.php")));
    EXPECT_TRUE(rows.value(1, QStringLiteral("WXUrl")).toString().endsWith(QStringLiteral(":808/wx/tabao1/alipayapi.php")));
    // Stored scrambled, so it differs from what was typed and comes back through UnscrambleText,
    // quote included. The WeChat key is checked as well because the save passed over it without a
    // change.
    EXPECT_NE(rows.value(1, QStringLiteral("PartnerKey")).toString(), QStringLiteral("ali'key"));
    EXPECT_EQ(UnscrambleText(rows.value(1, QStringLiteral("PartnerKey")).toString()), QStringLiteral("ali'key"));
    EXPECT_EQ(UnscrambleText(rows.value(0, QStringLiteral("PartnerKey")).toString()), QStringLiteral("oldkey"));
}

// The help links of both settings dialogs carry their captions and open the web page their
// setting names; without such a setting (empty, or no web page) the page the program ships in its
// home's Help folder, and with neither the link is not shown.
TEST_P(WeChatWindows, HelpLinksOpenThePagesTheSettingsNameOrTheShippedOnes)
{
    grantModule("990001");
    grantModule("990004");
    IniFile ini(core::configIniPath());
    ini.WriteString(QStringLiteral("WeChat"), QStringLiteral("HelpWXNo"), QStringLiteral("https://help.example.cn/wxno.html"));
    // Has no scheme; the link is expected to open it with the http scheme put in front.
    ini.WriteString(QStringLiteral("WeChat"), QStringLiteral("HelpWXPay"), QStringLiteral("help.example.cn/pay"));
    // A file address does not count as a web page, so this link behaves as if it had no setting:
    // hidden at first, then opening the shipped page.
    ini.WriteString(QStringLiteral("WeChat"), QStringLiteral("HelpAliPay"), QStringLiteral("file:///etc/passwd"));
    QStringList opened;
    // Records what would be opened instead of starting a browser. The previous runner is put back
    // at the end of the test.
    const core::ShellRunner previous = core::setShellRunner([&](const core::ShellRequest &r) { opened << r.target; });
    struct Link {
        // key serves twice: as the name of the setting and as the base name of the shipped page.
        const char *command, *name, *caption, *key;
        bool set;  // the setting names a web page
    };
    const Link links[] = {
        {"N159", "lbHelpWXNo", "如何获取微信号？", "HelpWXNo", true},
        {"N159", "lbHelpWXBarCode", "如何获微信二维码？", "HelpWXBarCode", false},
        {"N159", "lbHelpWebBarCode", "如何获网站二维码？", "HelpWebBarCode", false},
        {"N159", "lbHelpMarketing", "如何利用微信网络营销？", "HelpMarketing", false},
        {"N118", "lbHelpWXPay", "如何申请微信支付？", "HelpWXPay", true},
        {"N118", "lbHelpAliPay", "如何申请支付宝支付？", "HelpAliPay", false},
    };
    const QString help = core::programHome() + QStringLiteral("/Help");
    // The first round needs the folder gone. The second needs it too, because QFile::copy refuses
    // to overwrite an existing file.
    QDir(help).removeRecursively();
    // First without the shipped pages, then with them as the build installs them.
    for (const bool shipped : {false, true}) {
        SCOPED_TRACE(shipped ? "pages shipped" : "no pages");
        if (shipped) {
            ASSERT_TRUE(QDir().mkpath(help));
            for (const Link &l : links)
                ASSERT_TRUE(QFile::copy(tavro::test::besideProgram(TAVRO_BUILT_HELP_DIR) + QLatin1Char('/') + QLatin1String(l.key) + QStringLiteral(".html"),
                                        help + QLatin1Char('/') + QLatin1String(l.key) + QStringLiteral(".html")))
                    << l.key << " ships";
        }
        // Filled in the order in which the links are clicked, so the comparison after the loop
        // also catches a page opened twice or for the wrong link.
        QStringList expected;
        for (const Link &l : links) {
            SCOPED_TRACE(l.name);
            // Without the shipped pages two of the six links are shown, those with a usable
            // setting; with the pages all six are.
            const bool shown = l.set || shipped;
            core::ScopedModalRunner runner([&](QWidget *form) {
                form->show();
                coretest::pumpEvents();
                auto *link = form->findChild<QPushButton *>(QLatin1String(l.name));
                // EXPECT with a check of its own, since ASSERT returns without a value and this
                // lambda has to return an int.
                EXPECT_NE(link, nullptr);
                if (link) {
                    EXPECT_EQ(link->text(), QString::fromUtf8(l.caption));
                    // isHidden tells whether the link itself was hidden, while isVisible is also
                    // false for a link on a tab that is not in front. The climb below tests the
                    // grandparent of each ancestor because QTabWidget keeps its pages in an inner
                    // stacked widget.
                    EXPECT_EQ(!link->isHidden(), shown);
                    // A link on another tab: the operator picks its tab first.
                    for (QWidget *w = link->parentWidget(); w && !link->isHidden() && !link->isVisible(); w = w->parentWidget())
                        if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                            if (tabs->indexOf(w) >= 0)
                                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(w)).center());
                    // A hidden link is not clicked and adds nothing to opened, in step with
                    // expected.
                    if (link->isVisible())
                        QTest::mouseClick(link, Qt::LeftButton);
                }
                form->close();
                return 0;
            });
            EXPECT_TRUE(menu->click(QString::fromLatin1(l.command)));
            coretest::pumpEvents();
            // The setting comes before the shipped page: with both present, the page it names is
            // still the one expected.
            if (l.set)
                expected << (QLatin1String(l.key) == QLatin1String("HelpWXNo") ? QStringLiteral("https://help.example.cn/wxno.html")
                                                                                 : QStringLiteral("http://help.example.cn/pay"));
            else if (shipped)
                expected << QFileInfo(help + QLatin1Char('/') + QLatin1String(l.key) + QStringLiteral(".html")).absoluteFilePath();
        }
        EXPECT_EQ(opened, expected);
        opened.clear();
    }
    // Every shipped page is a page of its own for its link, in Chinese.
    for (const Link &l : links) {
        QFile page(help + QLatin1Char('/') + QLatin1String(l.key) + QStringLiteral(".html"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        // The title has to begin with the link's own caption, so a copy of another link's page
        // would not pass.
        EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(QStringLiteral("<title>") + QString::fromUtf8(l.caption))) << l.key;
    }
    // With no program to show a page (this test's desktop has none), the link names the page's
    // file, to be opened by hand.
    core::setShellRunner({});
    messages.clear();
    // This link has no setting, so it falls back to the shipped page, which is still in the folder
    // from the second round. runDialog uses click(), which works whatever tab is in front.
    runDialog("N159", [](QWidget *) {}, "lbHelpWXBarCode");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("没有可以打开帮助页面的浏览器，请用浏览器打开文件：\n")
                                            + QDir::toNativeSeparators(QFileInfo(help + QStringLiteral("/HelpWXBarCode.html")).absoluteFilePath())});
    QDir(help).removeRecursively();
    core::setShellRunner(previous);
}

// The help command opens the index of the help pages the program ships: it names every one of
// them, and every page it names is there.
TEST(ShippedHelp, TheIndexLinksEveryShippedPage)
{
    const QDir help(tavro::test::besideProgram(TAVRO_BUILT_HELP_DIR));
    QFile index(help.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly)) << index.fileName().toStdString();
    const QString text = QString::fromUtf8(index.readAll());
    QStringList linked;
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    for (auto it = href.globalMatch(text); it.hasNext();)
        linked << it.next().captured(1);
    // Both lists are sorted the same way, so the order of the links in the index does not matter.
    // A page linked twice still fails, as the list keeps duplicates.
    linked.sort();
    QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
    // The index is not expected to link to itself.
    pages.removeAll(QStringLiteral("index.html"));
    pages.sort();
    // Without this, an index with no links beside an empty set of pages would pass.
    EXPECT_FALSE(pages.isEmpty());
    EXPECT_EQ(linked, pages);
}

TEST_P(WeChatWindows, PaymentSettingsOfAFreshSetSaveTheirDefaults)
{
    grantModule("990004");
    EXPECT_TRUE(runDialog("N118", [](QWidget *) {}, "suibtSave"));
    EXPECT_TRUE(messages.texts().isEmpty()) << qPrintable(messages.texts().join(QLatin1Char('|')));
    // Saving untouched fields writes a row for each kind, with 200 by 200 for WeChat. The second
    // save below has to update these rows, so the total stays at 2.
    EXPECT_EQ(count(db(), QStringLiteral("WXPaySet WHERE WTType=0 AND barW='200' AND barH='200'")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("WXPaySet WHERE WTType=1")), 1);
    // Only the key filled: no check, since neither AppID nor merchant is.
    EXPECT_TRUE(runDialog("N118", [](QWidget *f) { type(f, "suidbWXPartnerKey", QStringLiteral("k")); }, "suibtSave"));
    EXPECT_EQ(count(db(), QStringLiteral("WXPaySet")), 2);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The campaign is saved locally first and then replaces the account's central row. A failed upload
// therefore leaves the new values in the local table and the old ones centrally, and the open
// dialog lets the operator try again.
TEST_P(WeChatWindows, VoucherCampaignIsKeptLocallyThenReplacedCentrally)
{
    grantModule("990005");
    seedMessages();
    const auto fill = [&](QWidget *form) {
        QStringList offered;
        auto *box = form->findChild<QComboBox *>(QStringLiteral("suidbMsgID"));
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        EXPECT_EQ(offered, QStringList{QStringLiteral("开业活动")});  // news of one article only
        type(form, "suidbBeginCode", QStringLiteral("L1000"));
        type(form, "suidbAmount", QStringLiteral("50"));
        date(form, "suidbEndDate", QDate(2027, 1, 31));
        pick(form, "suidbMsgID", QStringLiteral("开业活动"));
    };
    // No public account yet.
    EXPECT_FALSE(runDialog("N167", fill, "suibtSave"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请在微信公众接口中设置微信公众ID！")});
    // The missing account is noticed before the local write, so not even the local row exists.
    EXPECT_EQ(count(db(), QStringLiteral("QTVoucherSet")), 0);

    core::Login().WeChatPublicId = QStringLiteral("gh_shop");
    // OLD has to give way to the new campaign, and the row of the other account has to stay.
    central->exec(QStringLiteral("INSERT INTO QTVoucherSet (WXNo, BeginCode) VALUES ('gh_shop','OLD'), ('gh_other','KEEP')"));
    messages.clear();
    EXPECT_TRUE(runDialog("N167", fill, "suibtSave"));
    EXPECT_TRUE(messages.texts().isEmpty()) << qPrintable(messages.texts().join(QLatin1Char('|')));
    const Dataset row = central->query(QStringLiteral("SELECT BeginCode, Amount, EndDate, MsgID FROM QTVoucherSet WHERE WXNo='gh_shop'"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.text(QStringLiteral("BeginCode")), QStringLiteral("L1000"));
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("Amount")), 50);
    EXPECT_EQ(row.text(QStringLiteral("EndDate")), QStringLiteral("2027-01-31"));
    // The box shows the message's name, but its number is what gets stored.
    EXPECT_EQ(row.text(QStringLiteral("MsgID")), QStringLiteral("000001"));
    EXPECT_EQ(count(*central, QStringLiteral("QTVoucherSet WHERE WXNo='gh_other'")), 1);

    // The central service gone: the local row is kept, the dialog stays open.
    serve(true, true);
    messages.clear();
    // Only the code is typed: the other fields come from the campaign saved before.
    EXPECT_FALSE(runDialog("N167", [&](QWidget *f) { type(f, "suidbBeginCode", QStringLiteral("L2000")); }, "suibtSave"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT BeginCode FROM QTVoucherSet")).toString(), QStringLiteral("L2000"));
    EXPECT_EQ(count(db(), QStringLiteral("QTVoucherSet")), 1);
    // The central row still has the code of the last upload that worked, although the local row
    // already says L2000.
    EXPECT_EQ(count(*central, QStringLiteral("QTVoucherSet WHERE BeginCode='L1000'")), 1);
}

// Choosing a level brings its discount into the field, and the field is shown and checked only for
// a fixed discount. The cases run against one account, so the second accepted save has to replace
// the row of the first.
TEST_P(WeChatWindows, MembershipCardSettingsTakeTheLevelsDiscountOnlyForAFixedDiscount)
{
    grantModule("990006");
    seedMessages();
    core::Login().WeChatPublicId = QStringLiteral("gh_shop");
    exec("INSERT INTO JBCardType (CardTypeID, CardTypeCode, CardTypeName, Discount) VALUES (?,?,?,?)",
         {{"901", "901", "金卡", 85}, {"902", "902", "银卡", 95}});
    struct Case {
        const char *why;
        const char *card, *kind, *discount;  // discount nullptr: left as the level gives it
        QString message;
        // Three states: an invalid variant means the save is refused, a null double means a row
        // whose discount is NULL, and a number is the discount expected in the row.
        QVariant centralDiscount;            // invalid: nothing written
    };
    // The third case picks the level with discount 95, leaves the field alone and expects 95
    // centrally. The fourth picks the level with 85 but expects NULL, because member prices do not
    // use it.
    const Case cases[] = {
        {"fixed discount emptied", "金卡", "固定折扣", "", QStringLiteral("折扣率不能为空！"), {}},
        {"fixed discount not above 0", "金卡", "固定折扣", "0", QStringLiteral("折扣率必须大于0！"), {}},
        {"fixed discount of the level", "银卡", "固定折扣", nullptr, QString(), 95.0},
        {"member prices need no discount", "金卡", "会员价消费", nullptr, QString(), QVariant(QMetaType::fromType<double>())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        messages.clear();
        bool discountShown = false;
        const bool closed = runDialog("N169", [&](QWidget *form) {
            auto *cards = form->findChild<QComboBox *>(QStringLiteral("suidbCardType"));
            EXPECT_EQ(cards->count(), count(db(), QStringLiteral("JBCardType")));
            pick(form, "suidbCardType", QString::fromUtf8(c.card));
            pick(form, "suidbtDiscountType", QString::fromUtf8(c.kind));
            // Done after both picks, since choosing a level would overwrite a discount typed
            // earlier. textEdited is sent by hand because setText does not emit it.
            if (c.discount) {
                auto *d = form->findChild<QLineEdit *>(QStringLiteral("suidbDiscount"));
                d->setText(QString::fromUtf8(c.discount));
                emit d->textEdited(d->text());
            }
            // Asked while the dialog is still open; once it closes, its fields are no longer
            // visible.
            discountShown = form->findChild<QLineEdit *>(QStringLiteral("suidbDiscount"))->isVisible();
            date(form, "suidbBeginDate", QDate(2027, 1, 1));
            pick(form, "suidbMsgID", QStringLiteral("开业活动"));
        }, "suiButton1");
        EXPECT_EQ(discountShown, QString::fromUtf8(c.kind) == QStringLiteral("固定折扣"));
        EXPECT_EQ(closed, c.message.isEmpty());
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        if (!c.message.isEmpty()) {
            EXPECT_EQ(messages.last().caption, QStringLiteral("提示"));
            continue;
        }
        const Dataset row = central->query(QStringLiteral("SELECT CardType, SalesType, BeginDate, Discount FROM QTWXVipSet WHERE WXNo='gh_shop'"));
        ASSERT_EQ(row.rowCount(), 1);
        EXPECT_EQ(row.text(QStringLiteral("CardType")), QString::fromUtf8(c.card));
        EXPECT_EQ(row.text(QStringLiteral("BeginDate")), QStringLiteral("2027-01-01"));
        // The comparison by null tells the two accepted cases apart before the value itself is
        // read.
        EXPECT_EQ(row.value(QStringLiteral("Discount")).isNull(), c.centralDiscount.isNull());
        if (!c.centralDiscount.isNull())
            EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("Discount")), c.centralDiscount.toDouble());
        EXPECT_EQ(count(db(), QStringLiteral("QTWXVipSet")), 1);
    }
}

// Locally each keyword has its own row, while the central rows are replaced and deleted by account
// and message number. Two keywords for one message therefore share a fate centrally, which the
// counts below follow step by step.
TEST_P(WeChatWindows, KeywordsAreUploadedWhenAskedAndDeletedCentrallyPerMessage)
{
    grantModule("990003");
    seedMessages();
    core::Login().WeChatPublicId = QStringLiteral("gh_shop");
    core::Login().OrganCode = QStringLiteral("01");
    ASSERT_TRUE(menu->click(QStringLiteral("N161")));
    coretest::pumpEvents();
    // The command opens a list in the main window's area and not a modal dialog, so no runner is
    // needed here; the list's editor needs one.
    auto *list = qobject_cast<core::TfrmRootBaseInfo *>(area->activeSubWindow()->widget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("自动回复代码设置"));

    // Adds a keyword through the list's editor, answering the upload question; what the boxes said.
    const auto add = [&](const QString &code, const QString &message, QMessageBox::StandardButton upload) {
        messages.clear();
        // Prepared before the editor opens, since the upload question appears while the save
        // button is being handled.
        messages.answers = {upload};
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            type(form, "suidbReciveCode", code);
            pick(form, "suidbMsgID", message);
            form->findChild<QAbstractButton *>(QStringLiteral("suibtSave"))->click();
            coretest::pumpEvents();
            // A save that fails leaves the editor open, and it has to be closed for bAddExecute to
            // return.
            if (form->isVisible())
                form->close();
            return 0;
        });
        list->bAddExecute();
        coretest::pumpEvents();
        return messages.texts();
    };
    // The same two boxes are expected for Yes and No: declining the upload still counts as a
    // successful save.
    const QStringList askedAndSaved{QStringLiteral("保存成功，是否需要上传到服务器以便正常回复？"), QStringLiteral("保存成功")};
    EXPECT_EQ(add(QStringLiteral("开业"), QStringLiteral("开业活动"), QMessageBox::Yes), askedAndSaved);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("询问"));
    EXPECT_EQ(add(QStringLiteral("活动"), QStringLiteral("开业活动"), QMessageBox::Yes), askedAndSaved);
    EXPECT_EQ(add(QStringLiteral("你好"), QStringLiteral("欢迎"), QMessageBox::No), askedAndSaved);
    EXPECT_EQ(count(db(), QStringLiteral("WXAutoReplay WHERE WXNo='gh_shop'")), 3);
    // One keyword per reply message centrally: the second replaced the first; "No" stayed local.
    const Dataset rows = central->query(QStringLiteral("SELECT ReciveCode, MsgID FROM WXAutoReplay WHERE WXNo='gh_shop'"));
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.text(QStringLiteral("ReciveCode")), QStringLiteral("活动"));

    // The central service gone: an upload makes the whole save fail, nothing is kept.
    serve(true, true);
    // The texts are read from messages afterwards: the upload question comes first and the failure
    // second, hence at(1) below.
    add(QStringLiteral("失败"), QStringLiteral("欢迎"), QMessageBox::Yes);
    EXPECT_EQ(count(db(), QStringLiteral("WXAutoReplay WHERE ReciveCode='失败'")), 0);
    ASSERT_GE(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts().at(1).startsWith(QStringLiteral("保存失败"))) << qPrintable(messages.texts().join(QLatin1Char('|')));

    // ...and a deletion fails, keeping the row.
    const auto remove = [&](const QString &code) {
        messages.clear();
        messages.answers = {QMessageBox::Yes};
        // The deletion works on the list's current row, so the keyword has to be found first.
        ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("ReciveCode"), code));
        list->bDeleteOrderExecute();
        coretest::pumpEvents();
    };
    remove(QStringLiteral("开业"));
    // The last box, since the question whether to delete comes before it.
    EXPECT_EQ(messages.texts().last(), QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
    EXPECT_EQ(count(db(), QStringLiteral("WXAutoReplay")), 3);

    // Deleting either keyword of a message removes the central rows of both; the other stays local.
    serve(false, false);
    // Puts the first keyword back, so message 000001 has two central rows for gh_shop, and gives
    // gh_other a row under the same message number.
    central->exec(QStringLiteral("INSERT INTO WXAutoReplay VALUES ('gh_shop','000001','开业'), ('gh_other','000001','别家')"));
    remove(QStringLiteral("开业"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("确实要删除该资料吗？")});
    // Three less the deleted one: the other keyword of 000001 and the greeting remain.
    EXPECT_EQ(count(db(), QStringLiteral("WXAutoReplay")), 2);
    EXPECT_EQ(count(*central, QStringLiteral("WXAutoReplay WHERE WXNo='gh_shop'")), 0);
    EXPECT_EQ(count(*central, QStringLiteral("WXAutoReplay WHERE WXNo='gh_other'")), 1);
}

// The ShippedHelp test is a plain TEST without the fixture, so it runs once and not through this
// line.
TAVRO_INSTANTIATE_ENGINES(WeChatWindows);

} // namespace
