/*
 * Checks the window in which a workstation chooses its default store, client, supplier and
 * settlement account. One plain test covers the key lookup behind the lists; the other drives the
 * real window through menu command N95 on each database engine. The fixture puts active and
 * stopped rows into the account set and earlier choices into the settings file before the window
 * opens. The test then compares three places: what the lists show, what the file holds after
 * saving, and what the login state carries.
 */
#include "linksfixture.h"

#include "tavro/links/defaults.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::links;

TEST(DefaultSelections, IndexOfKeyFindsTheExactKeyOrTheBlankEntry)
{
    // Entry 0 is the blank one and doubles as the answer for a key that is not found. "01" stands
    // at 1 and 3 to show that the first match wins.
    const QStringList keys = {QString(), QStringLiteral("01"), QStringLiteral("1"), QStringLiteral("01")};
    struct Case {
        const char *key;
        // "001" and "01 " must fall back to 0: keys are compared as exact text, neither as numbers
        // nor trimmed.
        int index;
    } cases[] = {{"", 0}, {"01", 1}, {"1", 2}, {"001", 0}, {"01 ", 0}, {"gone", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(IndexOfKey(keys, QString::fromUtf8(c.key)), c.index) << c.key;
}

namespace {

// Gives each of the store and client lists one active and one stopped row, so a missing StopFlag
// filter shows up as an extra entry.
class DefaultSelectionsTest : public linkstest::LinksWindowTest {
protected:
    void SetUp() override
    {
        LinksWindowTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be tested again
        // before the database is used.
        if (IsSkipped())
            return;
        grant("910051", "01");
        exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,?)",
             {{"K1", "CK01", "总仓", 0}, {"K2", "CK02", "旧仓", 1}});
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES (?,?,?,?)",
             {{"C1", "KH01", "东城店", 0}, {"C2", "KH02", "已停客户", 1}});
        exec("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) VALUES (?,?,?,0)", {{"S1", "GYS01", "东方布业"}});
        exec("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName) VALUES (?,?,?)",
             {{"A1", "T01", "门店现金"}, {"A2", "T02", "门店专户"}});
        // The client was stopped after it was chosen.
        IniFile ini(iniPath);
        // The stored keys are chosen to meet both outcomes: K1, S1 and A1 can be preselected,
        // while C2 belongs to a stopped client and cannot.
        ini.WriteString(core::ini::SelectSection, QStringLiteral("StoreNo"), QStringLiteral("K1"));
        ini.WriteString(core::ini::SelectSection, QStringLiteral("ClientNo"), QStringLiteral("C2"));
        ini.WriteString(core::ini::SelectSection, QStringLiteral("SupplierNo"), QStringLiteral("S1"));
        ini.WriteString(core::ini::SelectSection, QStringLiteral("RePayTypeNo"), QStringLiteral("A1"));
    }

    static QStringList items(QComboBox *c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
};

// Opens the window twice, once to save and once to cancel, and reads the results from the file and
// from the login state.
TEST_P(DefaultSelectionsTest, ListsOfferActiveRowsAndSavingWritesTheWorkstationsDefaults)
{
    // A second settings file stands for another workstation; the check after saving shows that its
    // store default is still K1.
    const QString otherWorkstation = iniPath + QStringLiteral(".other");
    IniFile(otherWorkstation).WriteString(core::ini::SelectSection, QStringLiteral("StoreNo"), QStringLiteral("K1"));
    // The expectations inside the callback count for nothing if no window opens, so this flag
    // proves that it ran.
    bool shown = false;
    core::ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        coretest::pumpEvents();
        shown = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("默认选择参数设置"));
        auto *store = form->findChild<QComboBox *>(QStringLiteral("dbcmbStore"));
        auto *client = form->findChild<QComboBox *>(QStringLiteral("dbcmbClient"));
        auto *supplier = form->findChild<QComboBox *>(QStringLiteral("dbcmbSupplier"));
        auto *account = form->findChild<QComboBox *>(QStringLiteral("dbcmbRePayType"));
        EXPECT_EQ(items(store), (QStringList{QString(), QStringLiteral("总仓")}));
        EXPECT_EQ(items(client), (QStringList{QString(), QStringLiteral("东城店")}));
        // Every settlement account is offered, the shipped ones too.
        EXPECT_EQ(account->count(), 1 + count(db(), QStringLiteral("JBAccountDetail")));
        EXPECT_EQ(store->currentText(), QStringLiteral("总仓"));
        // Index 0 is the blank entry: the stored C2 is not in the list, so nothing is preselected.
        EXPECT_EQ(client->currentIndex(), 0);
        EXPECT_EQ(supplier->currentText(), QStringLiteral("东方布业"));
        EXPECT_EQ(account->currentText(), QStringLiteral("门店现金"));
        // The blank store clears that default; only the account changes besides.
        store->setCurrentIndex(0);
        account->setCurrentIndex(account->findText(QStringLiteral("门店专户")));
        form->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click();
        return 0;
    });
    ASSERT_TRUE(menu->click(QStringLiteral("N95")));
    coretest::pumpEvents();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();

    // The file is opened anew, so the values come from what was written, not from an earlier
    // reader.
    const IniFile ini(iniPath);
    struct Expect {
        const char *key;
        // A pointer to member lets one table row check the file entry and the login field that
        // belong together.
        QString core::LoginState::*state;
        const char *value;
    } expected[] = {
        {"StoreNo", &core::LoginState::DefaultStoreNo, ""},
        {"ClientNo", &core::LoginState::DefaultClientNo, ""},
        {"SupplierNo", &core::LoginState::DefaultSupplierNo, "S1"},
        {"RePayTypeNo", &core::LoginState::DefaultRePayTypeNo, "A2"},
    };
    for (const Expect &e : expected) {
        EXPECT_EQ(ini.ReadString(core::ini::SelectSection, QLatin1String(e.key), QStringLiteral("<none>")), QLatin1String(e.value)) << e.key;
        EXPECT_EQ(core::Login().*e.state, QLatin1String(e.value)) << e.key;
    }
    EXPECT_EQ(IniFile(otherWorkstation).ReadString(core::ini::SelectSection, QStringLiteral("StoreNo")), QStringLiteral("K1"));

    // "取消" writes nothing.
    core::ScopedModalRunner cancel([&](QWidget *form) {
        form->show();
        coretest::pumpEvents();
        // Changes the supplier before cancelling; without a change, a cancel that saved would go
        // unnoticed. S1 must remain in the file and in the login state.
        form->findChild<QComboBox *>(QStringLiteral("dbcmbSupplier"))->setCurrentIndex(0);
        form->findChild<QPushButton *>(QStringLiteral("suiButton2"))->click();
        return 0;
    });
    ASSERT_TRUE(menu->click(QStringLiteral("N95")));
    coretest::pumpEvents();
    EXPECT_EQ(IniFile(iniPath).ReadString(core::ini::SelectSection, QStringLiteral("SupplierNo")), QStringLiteral("S1"));
    EXPECT_EQ(core::Login().DefaultSupplierNo, QStringLiteral("S1"));
}

// A TEST_P body runs only once it is instantiated; without this line the window test would not run
// at all.
TAVRO_INSTANTIATE_ENGINES(DefaultSelectionsTest);

} // namespace
