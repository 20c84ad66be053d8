/*
 * Drives the web-shop settings window (B2C1) and synchronisation window (N205) through their menu
 * commands, against a local database and a shop database supplied by the fixtures. A test prepares
 * its tables and rights first, then hands runModal a callback that fills fields, clicks buttons
 * and checks the messages while the window is open. What the window leaves behind in the settings
 * table, the ini file, the login state and the shop is checked after runModal returns. The
 * messages list is shared and accumulates, so a step that compares it whole clears it beforehand.
 */
#include "linksfixture.h"
#include "webshopfixture.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/formregistry.h"
#include "tavro/links/registerforms.h"
#include "tavro/platform/scrambler.h"
#include "tavro/widgets/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

using namespace tavro;
using namespace tavro::links;

namespace {

class WebShopFormsTest : public linkstest::WebShopTestOn<linkstest::LinksWindowTest> {
protected:
    // Runs a modal command, handing the shown form to inspect while it is open.
    template <class Fn> void runModal(const QString &item, Fn inspect)
    {
        // The runner must exist before the click, because the click opens the form and the
        // callback runs inside it. inspect has therefore finished when runModal returns, and may
        // capture the test's locals by reference.
        core::ScopedModalRunner runner([&](QWidget *form) {
            // A form may close or be destroyed while its first events are pumped. QPointer then
            // turns null, so inspect never touches a deleted widget.
            QPointer<QWidget> guard(form);
            form->show();
            coretest::pumpEvents();
            if (guard && guard->isVisible())
                inspect(form);
            return 0;
        });
        EXPECT_TRUE(menu->click(item));
        coretest::pumpEvents();
    }

    template <class W> static W *child(QWidget *form, const char *name)
    {
        // The lookup matches both class and object name, at any depth, so a widget of the right
        // name but another class also counts as missing.
        W *w = form->findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void click(QWidget *form, const char *button)
    {
        // The click runs its handlers at once; pumping afterwards lets queued events finish before
        // the caller checks anything.
        child<QPushButton>(form, button)->click();
        coretest::pumpEvents();
    }
};

TEST_P(WebShopFormsTest, SettingsShowDefaultsAndSaveOnlyWhenAccountShopAndStoreCheck)
{
    // With no settings row, the values checked below are the window's own defaults.
    db().exec(QStringLiteral("DELETE FROM B2CSysSet"));
    grantModule("960001");
    runModal(QStringLiteral("B2C1"), [&](QWidget *form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("电子商务参数设置"));
        EXPECT_FALSE(child<QCheckBox>(form, "suiDBSynModiFy")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(form, "suiDBSynB2CGoodsToSoft")->isChecked());
        EXPECT_EQ(child<TsuiRadioGroup>(form, "grDBGoodsSysType")->ItemIndex(), 0);
        EXPECT_EQ(child<TsuiRadioGroup>(form, "suiDBOrderSynType")->ItemIndex(), 0);
        EXPECT_EQ(child<QSpinBox>(form, "suiDBGoodsAutoTime")->value(), 5);
        EXPECT_EQ(child<QSpinBox>(form, "suiDBOrderAutoTime")->value(), 5);
        EXPECT_FALSE(child<QSpinBox>(form, "suiDBGoodsAutoTime")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(form, "suidbB2CAccountPSW")->echoMode(), QLineEdit::Password);
        // Merely opening the window must not create the settings row.
        EXPECT_EQ(accountCount(QStringLiteral("B2CSysSet")), 0);

        struct Step {
            const char *password;
            int store;
            const char *hint;
        };
        // Each step breaks one condition. "wrong" with store index 1 stops at the account check;
        // the right password with index 0 passes it and stops at the store check. Neither may
        // write a row.
        const Step steps[] = {
            {"wrong", 1, "未找到该B2C网店商城帐号，请与供应商联系，无法保存！！"},
            {"pw'1", 0, "请选择网店仓库！"},
        };
        child<QLineEdit>(form, "suidbB2CAccountNo")->setText(QStringLiteral("shop1"));
        for (const Step &s : steps) {
            messages.clear();
            child<QLineEdit>(form, "suidbB2CAccountPSW")->setText(QString::fromUtf8(s.password));
            child<QComboBox>(form, "dbcmbStore")->setCurrentIndex(s.store);
            click(form, "suiBtSave");
            EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(s.hint)});
            EXPECT_EQ(accountCount(QStringLiteral("B2CSysSet")), 0);
        }
        // The second step got past the account check, so the shop connection is open although the
        // save was refused.
        EXPECT_TRUE(B2CMYSQLConnection().isOpen());

        messages.clear();
        click(form, "suibtTest");
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("连接成功！")});

        messages.clear();
        child<QCheckBox>(form, "suiDBSynModiFy")->click();
        EXPECT_EQ(messages.texts().size(), 1);
        child<TsuiRadioGroup>(form, "grDBGoodsSysType")->item(1)->click();
        // The interval was disabled at choice 0; choosing item 1 enables it.
        EXPECT_TRUE(child<QSpinBox>(form, "suiDBGoodsAutoTime")->isEnabled());
        child<QSpinBox>(form, "suiDBGoodsAutoTime")->setValue(3);
        // The store is chosen by its key, so the test doesn't depend on the order of the list.
        child<QComboBox>(form, "dbcmbStore")->setCurrentIndex(child<QComboBox>(form, "dbcmbStore")->findData(QStringLiteral("W01")));
        click(form, "suiBtSave");
    });
    const Dataset row = db().query(QStringLiteral("SELECT * FROM B2CSysSet"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.text(QStringLiteral("B2CDBName")), shopDb);
    EXPECT_EQ(row.text(QStringLiteral("StoreNo")), QStringLiteral("W01"));
    // The password is stored scrambled, yet must come back exactly, apostrophe included.
    EXPECT_NE(row.text(QStringLiteral("B2CAccountPSW")), QStringLiteral("pw'1"));
    EXPECT_EQ(UnscrambleText(row.text(QStringLiteral("B2CAccountPSW"))), QStringLiteral("pw'1"));
    EXPECT_EQ(row.toInt(QStringLiteral("GoodsSynType")), 1);
    EXPECT_EQ(row.toInt(QStringLiteral("GoodsAutoSynTime")), 3);
    // One save has to reach three places: the interval 3 entered above is expected in the table,
    // the ini file and the running login state.
    const IniFile ini(iniPath);
    EXPECT_EQ(ini.ReadString(b2cini::Section, b2cini::Modify), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(b2cini::Section, b2cini::AutoGoodsTime), QStringLiteral("3"));
    EXPECT_EQ(ini.ReadString(b2cini::Section, b2cini::DBName), shopDb);
    EXPECT_EQ(core::Login().AutoGoodsSyncOn, 1);
    EXPECT_EQ(core::Login().AutoGoodsSyncHours, 3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ClientName FROM JBClient WHERE ClientNo='000'")).toString(), QStringLiteral("B2C商城散客"));

    // A second save keeps the one walk-in client; the stored account shows again.
    runModal(QStringLiteral("B2C1"), [&](QWidget *form) {
        EXPECT_EQ(child<QLineEdit>(form, "suidbB2CAccountPSW")->text(), QStringLiteral("pw'1"));
        EXPECT_EQ(child<QSpinBox>(form, "suiDBGoodsAutoTime")->value(), 3);
        click(form, "suiBtSave");
    });
    EXPECT_EQ(accountCount(QStringLiteral("JBClient"), QStringLiteral("ClientNo='000'")), 1);
    EXPECT_EQ(accountCount(QStringLiteral("B2CSysSet")), 1);
}

TEST_P(WebShopFormsTest, SettingsReportAShopServerThatDoesNotAnswer)
{
    grantModule("960001");
    serveCentral(1);
    runModal(QStringLiteral("B2C1"), [&](QWidget *form) {
        child<QLineEdit>(form, "suidbB2CAccountNo")->setText(QStringLiteral("shop1"));
        child<QLineEdit>(form, "suidbB2CAccountPSW")->setText(QStringLiteral("pw'1"));
        click(form, "suibtTest");
        click(form, "suiBtSave");
        // The list isn't cleared between the two clicks, so it holds the connection test's failure
        // first and the refused save second.
        EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("连接失败！"), QStringLiteral("连接失败，无法保存！")}));
        click(form, "suibtCancel");
    });
    // A successful save would have filled in the shop database name; null shows that nothing was
    // stored.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT B2CDBName FROM B2CSysSet")).isNull());
}

TEST_P(WebShopFormsTest, SyncDialogRunsBothDirectionsWithProgressAndAReport)
{
    grantModule("960002");
    // Synchronising needs the shop database name, set here directly instead of through the
    // settings window.
    db().exec(QStringLiteral("UPDATE B2CSysSet SET B2CDBName=?"), {shopDb});
    addGoods(QStringLiteral("G1"), QStringLiteral("A100"), QStringLiteral("002"), QStringLiteral("002"), 5);
    shop.exec(QStringLiteral("INSERT INTO ecs_users (user_id, email, user_name) VALUES (1,'a@x.cn','alice')"));
    core::Login().B2CGoodsDownDue = 1;
    runModal(QStringLiteral("N205"), [&](QWidget *form) {
        // Opening the window already clears the due mark, before any button is clicked.
        EXPECT_EQ(core::Login().B2CGoodsDownDue, 0);
        auto *bar = child<QProgressBar>(form, "pgbBackup");
        EXPECT_FALSE(bar->isVisible());
        click(form, "suiBtSave");
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("同步商品资料成功！")});
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(child<QPlainTextEdit>(form, "memoReport")->toPlainText().contains(QStringLiteral("商品 A100")));

        messages.clear();
        click(form, "suiButton1");
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("下载订单成功！")});
        // The order download brings the shop's members too, so alice is reported although the test
        // adds no order.
        EXPECT_TRUE(child<QPlainTextEdit>(form, "memoReport")->toPlainText().contains(QStringLiteral("会员 alice")));

        messages.clear();
        // Without this table the next goods run must fail, after one that succeeded.
        shop.exec(QStringLiteral("DROP TABLE downlog"));
        db().exec(QStringLiteral("UPDATE JBGoods SET DownLogNo=8"));
        click(form, "suiBtSave");
        ASSERT_EQ(messages.texts().size(), 1);
        // Only the fixed start is compared, since the reason after it is the error's own text.
        EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("同步商品资料失败！失败原因:")));
    });
    const IniFile ini(iniPath);
    EXPECT_FALSE(ini.ReadString(b2cini::Section, b2cini::GoodsDowntime).isEmpty());
    EXPECT_FALSE(ini.ReadString(b2cini::Section, b2cini::OrderDowntime).isEmpty());
    // The first run's goods row is still there once, neither doubled nor removed by the failed
    // run.
    EXPECT_EQ(shopCount(QStringLiteral("ecs_goods")), 1);
}

TAVRO_INSTANTIATE_ENGINES(WebShopFormsTest);

} // namespace
