/*
 * Drives the organisation form as a user would, through its fields and its save button, and then
 * looks at the places a save must keep in step: the JBOrgan row, the OrgDptNo flag in the account
 * set registry, and the login state. The fixture seeds the row and the registry with the same
 * flag, so a save that reaches only one of them shows up. Most tests open the dialog, change
 * fields, click save and compare stored values and recorded messages. An accepted save closes the
 * dialog, while a refused one leaves it open and all three places unchanged.
 */
#include "accountsetsfixture.h"

#include "forms/organ.h"
#include "tavro/core/billno.h"
#include "tavro/widgets/radiogroup.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace tavro;
using namespace tavro::core;

namespace {

class OrganTest : public coretest::AccountSetsTest {
protected:
    void SetUp() override
    {
        AccountSetsTest::SetUp();
        if (IsSkipped())
            return;
        // The set must be registered before the login to it, and both before the inserts, which
        // need its database and its AccountNo.
        m_accountNo = registerOwnSet(QStringLiteral("本单位帐套"));
        loggedIntoOwnSet(m_accountNo, QStringLiteral("本单位帐套"));
        db().exec(QStringLiteral("INSERT INTO JBOrgan (OrganNO, OrganCode, OrganName, FirstLen, LastLen, PinyinFlag) "
                                 "VALUES ('001', '1111', '旧名称', 1, 2, 1)"));
        // The flag is held twice, in the account set and in the registry, and both copies start as
        // 1111.
        conn->exec(QStringLiteral("UPDATE msdb.AccountInfo SET OrgDptNo='1111' WHERE AccountNo=?"), Params{m_accountNo});
    }

    // Each call builds a new form, so its fields show what is stored at that moment and not what
    // an earlier dialog held.
    std::unique_ptr<TfrmOrgan> dialog()
    {
        auto d = std::make_unique<TfrmOrgan>();
        d->show();
        return d;
    }
    QString registryFlag() { return registryRow(dbName).text(QStringLiteral("OrgDptNo")); }
    Dataset organRows() { return db().query(QStringLiteral("SELECT * FROM JBOrgan ORDER BY OrganNO")); }

    int m_accountNo = 0;
};

TEST_P(OrganTest, SavesTheRowAndTheFlagGoesToRegistryLoginStateAndNewKeys)
{
    RegisterOrganForm(formRegistry());
    EXPECT_TRUE(formRegistry().isRegistered(QStringLiteral("TfrmOrgan")));
    auto d = dialog();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->suidbOrganNO->text(), QStringLiteral("001"));
    EXPECT_EQ(d->suidbOrganCode->text(), QStringLiteral("1111"));
    EXPECT_EQ(d->suidbOrganName->text(), QStringLiteral("旧名称"));
    EXPECT_EQ(d->suiDBPre->value(), 1);
    EXPECT_EQ(d->suiDBLast->value(), 2);
    EXPECT_EQ(d->suiDBPingyinFlag->ItemIndex(), 1);
    EXPECT_FALSE(d->suidbOrganCode->isReadOnly());

    d->suidbOrganCode->setText(QStringLiteral("1999"));
    d->suidbOrganName->setText(QStringLiteral("新名称"));
    d->suidbTelephone->setText(QStringLiteral("010-1234"));
    d->suidbMemo->setPlainText(QStringLiteral("第一行\n第二行"));
    d->suiDBPre->setValue(3);
    d->suiDBPingyinFlag->setItemIndex(2);
    d->suidbSave->click();
    // Closing without a message is the sign of success; a refused save keeps the window open.
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(messages.shown.isEmpty());

    const Dataset row = organRows();
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.text(QStringLiteral("OrganCode")), QStringLiteral("1999"));
    EXPECT_EQ(row.text(QStringLiteral("OrganName")), QStringLiteral("新名称"));
    EXPECT_EQ(row.text(QStringLiteral("Telephone")), QStringLiteral("010-1234"));
    EXPECT_EQ(row.text(QStringLiteral("Memo")), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(row.toInt(QStringLiteral("FirstLen")), 3);
    EXPECT_EQ(row.toInt(QStringLiteral("PinyinFlag")), 2);
    EXPECT_EQ(registryFlag(), QStringLiteral("1999"));
    // The login state has to follow at once, without a new login, because new keys are built from
    // it: the next user number must already begin with 1999.
    EXPECT_EQ(Login().OrganCode, QStringLiteral("1999"));
    EXPECT_EQ(Login().OrganFirstLen, 3);
    EXPECT_EQ(Login().OrganPinyinFlag, 2);
    // Asks for a key in another table to show that the new flag is used beyond the form itself.
    EXPECT_TRUE(NextCodeInTable(QStringLiteral("JBUser"), QStringLiteral("UserNo"), 3).startsWith(QStringLiteral("1999")));
}

TEST_P(OrganTest, OnlyFlagsFrom1000To1999AreSaved)
{
    // The refusals run from coarse to fine: 999 fails on its length, 0999 has four digits but a
    // leading zero, and 2000 is the first value above the range. 1000 and 1999 are the two ends
    // that must be saved.
    const struct {
        const char *flag;
        const char *message;   // nullptr: saved
        const char *caption;
    } cases[] = {
        {"", "机构标志不能为空", "提示！"},
        {"999", "机构标志应为4位数！", ""},
        {"0999", "机构标志第一位数不能为0 ！", ""},
        {"2000", "机构标志不能大于1999！", ""},
        {"1000", nullptr, nullptr},
        {"1999", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        // Read anew in each round, because the saved cases change the flag: after 1000 is stored,
        // that is the value a later refusal would have to preserve.
        const QString before = registryFlag();
        messages.clear();
        auto d = dialog();
        d->suidbOrganCode->setText(QString::fromLatin1(c.flag));
        d->suidbSave->click();
        if (c.message) {
            EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.message)}) << c.flag;
            EXPECT_EQ(messages.last().caption, QString::fromUtf8(c.caption)) << c.flag;
            EXPECT_TRUE(d->isVisible()) << c.flag;
            EXPECT_EQ(registryFlag(), before) << c.flag;
            EXPECT_EQ(Login().OrganCode, before) << c.flag;
        } else {
            EXPECT_TRUE(messages.shown.isEmpty()) << c.flag;
            EXPECT_EQ(registryFlag(), QString::fromLatin1(c.flag));
            EXPECT_EQ(Login().OrganCode, QString::fromLatin1(c.flag));
        }
    }
    // Signs and blanks are no digits, whatever a number conversion would make of them.
    for (const char *flag : {"+123", "-999", "1 23"}) {
        // All three strings are four characters long, so the length rule alone would pass them.
        // The returned text is empty, and the result shows only in quiet; a caller that looks at
        // the text alone would miss it.
        bool quiet = false;
        EXPECT_TRUE(OrganFlagProblem(QString::fromLatin1(flag), &quiet).isEmpty()) << flag;
        EXPECT_TRUE(quiet) << flag;
    }
    // A letter cannot even be typed.
    auto d = dialog();
    d->suidbOrganCode->clear();
    // Sends real key events, so the limits on typing apply. The letters and the minus are dropped,
    // leaving 12345, and the field takes no more than four digits: 1234.
    QTest::keyClicks(d->suidbOrganCode, QStringLiteral("1a2b3-45"));
    EXPECT_EQ(d->suidbOrganCode->text(), QStringLiteral("1234"));
}

TEST_P(OrganTest, NumberAndNameAreRequired)
{
    auto d = dialog();
    // Blanks alone count as empty. The refused dialog stays open, so the same one serves for the
    // second check once the number is filled in again.
    d->suidbOrganNO->setText(QStringLiteral("  "));
    d->suidbSave->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("单位编号不能为空")});
    d->suidbOrganNO->setText(QStringLiteral("001"));
    d->suidbOrganName->clear();
    messages.clear();
    d->suidbSave->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("单位名称不能为空")});
    EXPECT_EQ(organRows().text(QStringLiteral("OrganName")), QStringLiteral("旧名称"));
}

TEST_P(OrganTest, TheFlagIsFixedOnceNumberedDataExists)
{
    {
        // Scoped so that this dialog is gone before the counter changes; the one opened afterwards
        // must find the new state.
        auto d = dialog();
        EXPECT_FALSE(d->BusinessDataExists());
        EXPECT_FALSE(d->suidbOrganCode->isReadOnly());
    }
    // A bill counter above zero is enough to count as numbered data, even though no bill is
    // entered here.
    db().exec(QStringLiteral("UPDATE JBBill SET OrderNo=5 WHERE BillName='JHOrder'"));
    auto d = dialog();
    EXPECT_TRUE(d->BusinessDataExists());
    EXPECT_TRUE(d->suidbOrganCode->isReadOnly());
    // Only the flag is locked. The other fields can still be changed and saved.
    d->suidbOrganName->setText(QStringLiteral("改名"));
    d->suidbSave->click();
    EXPECT_EQ(organRows().text(QStringLiteral("OrganName")), QStringLiteral("改名"));
    EXPECT_EQ(organRows().text(QStringLiteral("OrganCode")), QStringLiteral("1111"));
}

TEST_P(OrganTest, AFailedSaveChangesNothing)
{
    db().exec(QStringLiteral("INSERT INTO JBOrgan (OrganNO, OrganCode, OrganName) VALUES ('002', '1111', '别的单位')"));
    auto d = dialog();
    // Changing 001 to 002 collides with the row just added, so the write fails after the input has
    // passed the checks. The new flag 1500 must then appear in none of the three places.
    d->suidbOrganNO->setText(QStringLiteral("002"));   // taken: the row cannot be written
    d->suidbOrganCode->setText(QStringLiteral("1500"));
    d->suidbOrganName->setText(QStringLiteral("新名称"));
    d->suidbSave->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败")});
    EXPECT_TRUE(d->isVisible());
    const Dataset rows = organRows();
    // organRows sorts by OrganNO, so the values read here belong to row 001, the one the dialog
    // was editing.
    EXPECT_EQ(rows.text(QStringLiteral("OrganName")), QStringLiteral("旧名称"));
    EXPECT_EQ(rows.text(QStringLiteral("OrganCode")), QStringLiteral("1111"));
    EXPECT_EQ(registryFlag(), QStringLiteral("1111"));
    EXPECT_EQ(Login().OrganCode, QStringLiteral("1111"));
}

TEST_P(OrganTest, AnAccountSetWithoutTheRowGetsOne)
{
    // With no row to update, the save has to insert one, and it must still carry the flag to the
    // registry.
    db().exec(QStringLiteral("DELETE FROM JBOrgan"));
    auto d = dialog();
    EXPECT_TRUE(d->suidbOrganNO->text().isEmpty());
    d->suidbOrganNO->setText(QStringLiteral("001"));
    d->suidbOrganCode->setText(QStringLiteral("1234"));
    d->suidbOrganName->setText(QStringLiteral("新单位"));
    d->suidbSave->click();
    const Dataset rows = organRows();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.text(QStringLiteral("OrganName")), QStringLiteral("新单位"));
    EXPECT_EQ(registryFlag(), QStringLiteral("1234"));
}

TEST_P(OrganTest, F2ShowsAndHidesTheDevelopmentMenuItem)
{
    QMainWindow main;
    // The form is given no pointer to this action; the object name NDesign in a main window is
    // what ties the two together.
    auto *design = new QAction(QStringLiteral("开发制作"), &main);
    design->setObjectName(QStringLiteral("NDesign"));
    main.show();
    auto d = dialog();
    // Without an active window there may be no focus widget, and the focus could also lie in the
    // main window. The key then goes to the dialog itself.
    QWidget *focus = QApplication::focusWidget();
    QWidget *target = focus && d->isAncestorOf(focus) ? focus : d.get();
    // F2 toggles: the action starts visible, the first press hides it and the second brings it
    // back.
    QTest::keyClick(target, Qt::Key_F2);
    EXPECT_FALSE(design->isVisible());
    QTest::keyClick(target, Qt::Key_F2);
    EXPECT_TRUE(design->isVisible());
}

TAVRO_INSTANTIATE_ENGINES(OrganTest);

} // namespace
