/*
 * Runs the default selection window by the keys behind its entries rather than by their texts. A
 * helper opens it through the menu, notes what each list shows, picks entries and presses a
 * button; the test calls it three times in a row. Each run starts from what the one before left in
 * the settings file, so the order of the calls matters. The results are read back from the file
 * and from the login state.
 */
#include "linksfixture.h"

#include "tavro/core/config.h"
#include "tavro/platform/inifile.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tavro;

namespace {

// Sets up a stopped store and a stopped client beside active ones, plus a supplier and an account
// whose keys the test can name.
class DefaultSelectTest : public linkstest::LinksWindowTest {
protected:
    void SetUp() override
    {
        LinksWindowTest::SetUp();
        if (IsSkipped())
            return;
        // Grants all six right types of the module to the operator.
        grantModule("995001");
        db().execBatch(QStringLiteral(
            "INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('S1','S1','总仓',0), ('S2','S2','停用仓',1);"
            "INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES ('C1','C1','甲客户',0), ('C2','C2','停用客户',1);"
            "INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) VALUES ('P1','P1','乙供应商',0);"
            "INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName) VALUES ('A9','A9','现金九')"));
    }

    // Opens the dialog through its menu command; pick chooses entries by stored key, then the
    // button is pressed.
    void run(const QHash<QString, QString> &pick, const char *button, QHash<QString, QString> *shownKeys = nullptr,
             QHash<QString, QStringList> *lists = nullptr)
    {
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            // Visits every combo box in the window. Keys and entries are noted before a pick is
            // applied, so shownKeys holds what the window preselected, not what the run chose.
            for (QComboBox *b : form->findChildren<QComboBox *>()) {
                if (shownKeys)
                    shownKeys->insert(b->objectName(), b->currentData().toString());
                if (lists) {
                    QStringList names;
                    for (int i = 0; i < b->count(); ++i)
                        names << b->itemText(i);
                    lists->insert(b->objectName(), names);
                }
                if (pick.contains(b->objectName()))
                    b->setCurrentIndex(b->findData(pick.value(b->objectName())));
            }
            form->findChild<QPushButton *>(QLatin1String(button))->click();
            return 0;
        });
        ASSERT_TRUE(menu->click(QStringLiteral("N95")));
        coretest::pumpEvents();
    }
    // Opens the file on each call, so a value written by the latest run is seen.
    QString stored(const char *key) { return IniFile(iniPath).ReadString(core::ini::SelectSection, QLatin1String(key)); }
};

// Three runs: save two choices over a stopped client, cancel a change, then clear one default
// while setting another.
TEST_P(DefaultSelectTest, DefaultsArePickedFromActiveRowsAndTakeEffectAtOnce)
{
    IniFile(iniPath).WriteString(core::ini::SelectSection, QStringLiteral("ClientNo"), QStringLiteral("C2"));  // stopped since
    QHash<QString, QString> shown;
    QHash<QString, QStringList> lists;
    // Client and supplier are not picked, so they are saved as the window preselected them.
    run({{QStringLiteral("dbcmbStore"), QStringLiteral("S1")}, {QStringLiteral("dbcmbRePayType"), QStringLiteral("A9")}}, "suiButton1",
        &shown, &lists);
    EXPECT_EQ(lists.value(QStringLiteral("dbcmbStore")), (QStringList{QString(), QStringLiteral("总仓")}));
    EXPECT_EQ(lists.value(QStringLiteral("dbcmbClient")), (QStringList{QString(), QStringLiteral("甲客户")}));
    EXPECT_EQ(shown.value(QStringLiteral("dbcmbClient")), QString());  // the stopped client shows blank
    EXPECT_TRUE(lists.value(QStringLiteral("dbcmbRePayType")).contains(QStringLiteral("现金九")));
    EXPECT_EQ(stored("StoreNo"), QStringLiteral("S1"));
    // The client was never touched, yet C2 is gone: it could not be preselected, so the blank
    // entry was saved over it.
    EXPECT_EQ(stored("ClientNo"), QString());
    EXPECT_EQ(stored("RePayTypeNo"), QStringLiteral("A9"));
    // The login state must follow the file without a new login.
    EXPECT_EQ(core::Login().DefaultStoreNo, QStringLiteral("S1"));
    EXPECT_EQ(core::Login().DefaultRePayTypeNo, QStringLiteral("A9"));
    EXPECT_TRUE(core::Login().DefaultClientNo.isEmpty());

    // The saved choices show again; "取消" writes nothing; the blank entry clears a default.
    shown.clear();
    // Picks the blank store and cancels. shown still gets S1, because it is filled before the
    // pick, and the file must keep S1 too.
    run({{QStringLiteral("dbcmbStore"), QString()}}, "suiButton2", &shown);
    EXPECT_EQ(shown.value(QStringLiteral("dbcmbStore")), QStringLiteral("S1"));
    EXPECT_EQ(stored("StoreNo"), QStringLiteral("S1"));
    run({{QStringLiteral("dbcmbStore"), QString()}, {QStringLiteral("dbcmbSupplier"), QStringLiteral("P1")}}, "suiButton1");
    EXPECT_EQ(stored("StoreNo"), QString());
    EXPECT_TRUE(core::Login().DefaultStoreNo.isEmpty());
    EXPECT_EQ(stored("SupplierNo"), QStringLiteral("P1"));
    // A9 was chosen in the first run and not picked again; it lasts because the window preselects
    // it and saves it back.
    EXPECT_EQ(stored("RePayTypeNo"), QStringLiteral("A9"));
}

TAVRO_INSTANTIATE_ENGINES(DefaultSelectTest);

} // namespace
