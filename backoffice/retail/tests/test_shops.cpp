/*
 * Drives the counter, till-settings and other retail windows through their menu commands and
 * checks the messages they raise, the state of their widgets and the rows they leave in the
 * database. The tests share the fixture's menu, window host, message recorder and connection, so a
 * module has to be granted before its window opens, and the recorder is cleared before each step
 * whose messages count. Modal windows go through withModal: its first lambda opens the window, its
 * second works inside it. The tests run per database engine; the layout test skips itself outside
 * an X screen child process, which a separate driver test starts.
 */
#include "retailfixture.h"
#include "tavro/test/waits.h"

#include "shops/shops.h"
#include "tavro/test/xvfbchild.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>

using namespace tavro;
using namespace tavro::retailtest;

namespace {

class ShopsTest : public RetailFixture {};

// Every retail command opens its window for a plain operator granted its module, and none
// without.
TEST_P(ShopsTest, MenuCommandsOpenTheWindowsForAPlainOperator)
{
    // A modal form is seen only by withModal's handler while it is open; the others stay behind in
    // the host and are looked up there.
    struct Case {
        const char *command, *module;
        bool modal;
    };
    const Case cases[] = {{"NQTShopTem", "frmShopTemInfo", false}, {"NQTSysSet", "frmSHOPSysSet", true},
                          {"N56", "frmCardType", false},         {"NQTPointDoscount", "frmCardDiscount", false},
                          {"NQTCardADD", "frmAddCardAmount", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        QString shown;
        messages.clear();
        withModal([&] { menu->click(QString::fromLatin1(c.command)); }, [&](QWidget *) {});
        EXPECT_TRUE(messages.texts().contains(core::TfrmRoot::NoRightMessage)) << "opened without a right";
        // A form that was created but kept hidden counts as refused too, so only a visible one
        // fails.
        if (QWidget *w = host->findMdiForm(QString::fromLatin1(c.module)))
            EXPECT_FALSE(w->isVisible());
        // Granted inside the loop, after the refused click, so each command is first tried without
        // its own right: N56 must still be refused although the two modules before it are granted
        // by then.
        grantAll(c.module);
        // Drops the refusal recorded by the first click, which the last check of the loop would
        // otherwise find.
        messages.clear();
        // Only the name is kept, and only of a visible form, because the comparison runs after the
        // modal call has returned.
        withModal([&] { menu->click(QString::fromLatin1(c.command)); },
                  [&](QWidget *form) { shown = form->isVisible() ? form->objectName() : QString(); });
        if (c.modal) {
            EXPECT_EQ(shown, QString::fromLatin1(c.module));
        } else {
            QWidget *w = host->findMdiForm(QString::fromLatin1(c.module));
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isVisible());
        }
        EXPECT_FALSE(messages.texts().contains(core::TfrmRoot::NoRightMessage)) << messages.texts().join(QLatin1Char('|')).toStdString();
    }
}

// The counter editor refuses what is missing, one message at a time in order; a code used by
// another counter is refused by the database and the editor stays in edit.
TEST_P(ShopsTest, CounterEditorChecksAndSaves)
{
    // The existing counter has key 0001000001 and DownLogNo 4, from which the expected values of
    // the new one at the end follow.
    exec("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo) VALUES ('P1','01','天河店','K1')");
    exec("INSERT INTO QTShopTem (ShopTemNo, ShopTemCode, ShopTemName, ShopNo, DownLogNo) VALUES ('0001000001','G01','男装','P1',4)");
    grantAll("frmShopTemInfo");
    core::TfrmRootBaseInfo *list = openList("NQTShopTem", "frmShopTemInfo");
    ASSERT_NE(list, nullptr);
    struct Case {
        const char *code, *name;
        bool shop;
        const char *message;
    };
    // Each refused row has a single thing wrong with it, so its message can only come from that
    // one check.
    const Case cases[] = {{"", "女装", true, "柜组代码不能为空"},
                          {"G02", "", true, "柜组名称不能为空"},
                          {"G02", "女装", false, "所属店不能为空"},
                          {"G01", "女装", true, "保存失败，已存在相同编号"},
                          {"G02", "女装", true, "保存成功"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        QStringList shownAfter;
        // Starts false, so a refusal row also fails when the editor never came up.
        bool stillOpen = false;
        messages.clear();
        withModal([&] { list->bAddExecute(); },
                  [&](QWidget *editor) {
                      type(editor, "suidbShopTemCode", QString::fromUtf8(c.code));
                      type(editor, "suidbShopTemName", QString::fromUtf8(c.name));
                      if (c.shop) {
                          auto *shop = editor->findChild<QComboBox *>(QStringLiteral("suidbShop"));
                          const int at = shop->findText(QStringLiteral("天河店"));
                          shop->setCurrentIndex(at);
                          // QComboBox sends activated only for a choice made by the user, not for
                          // setCurrentIndex, so it is sent by hand for whatever listens to it.
                          emit shop->activated(at);
                      }
                      save(editor);
                      // Read before the close below, which would hide the editor whatever the save
                      // did.
                      stillOpen = editor->isVisible();
                      if (stillOpen)
                          editor->close();
                  });
        // value(0) gives an empty string when no message came, so that case fails the comparison
        // instead of reading past the end.
        EXPECT_EQ(messages.texts().value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(stillOpen, QLatin1String(c.message) != QLatin1String("保存成功"));
    }
    const Dataset row = db().query(QStringLiteral("SELECT * FROM QTShopTem WHERE ShopTemCode='G02'"));
    // G02 was also typed in two refused rows, so exactly one row shows that those attempts stored
    // nothing.
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.text(QStringLiteral("ShopNo")), QStringLiteral("P1"));
    // One above the 4 of the existing counter; the key below likewise goes from 0001000001 to
    // 0001000002.
    EXPECT_EQ(row.value(0, QStringLiteral("DownLogNo")).toInt(), 5);
    EXPECT_EQ(row.text(QStringLiteral("ShopTemNo")), QStringLiteral("0001000002"));
}

// The first save on an empty table creates the one row; a later save changes it. Without a receipt
// content nothing is written; the return days follow "按单退货".
TEST_P(ShopsTest, TillSettingsCreateAndKeepTheirOneRow)
{
    grantAll("frmSHOPSysSet");
    // The rounds depend on each other: round 1 reopens the window and expects what round 0 stored.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        messages.clear();
        withModal([&] { menu->click(QStringLiteral("NQTSysSet")); },
                  [&](QWidget *form) {
                      auto *set = qobject_cast<retail::TfrmSHOPSysSet *>(form);
                      // ASSERT leaves only this lambda; the database checks after withModal still
                      // run.
                      ASSERT_NE(set, nullptr);
                      auto *back = set->findChild<QCheckBox *>(QStringLiteral("suichkBackFlag"));
                      auto *voucher = set->findChild<QCheckBox *>(QStringLiteral("suichkCanPointVoucher"));
                      if (round == 0) {
                          EXPECT_EQ(set->suidbPrintContent->currentIndex(), 0);
                          EXPECT_FALSE(set->suidbBackDays->isEnabled());
                          EXPECT_FALSE(set->findChild<QCheckBox *>(QStringLiteral("suichkCanExChangeVoucher"))->isEnabled());
                          // Index -1 clears the choice, the one state in which the save must
                          // refuse. The window stays open, and the same one is then filled in
                          // properly.
                          set->suidbPrintContent->setCurrentIndex(-1);
                          set->suibtSaveClick();
                          EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择打印内容！")});
                          EXPECT_TRUE(set->isVisible());
                          set->suidbPrintContent->setCurrentIndex(2);
                          // click() also sends clicked, which setChecked() would not, so the box
                          // behaves as under the operator's mouse.
                          back->click();
                          EXPECT_TRUE(set->suidbBackDays->isEnabled());
                          set->suidbBackDays->setValue(7);
                          voucher->click();
                          EXPECT_TRUE(set->findChild<QCheckBox *>(QStringLiteral("suichkCanExChangeVoucher"))->isEnabled());
                      } else {
                          EXPECT_EQ(set->suidbPrintContent->currentText(), QStringLiteral("条码+数量+单价+金额"));
                          EXPECT_TRUE(back->isChecked());
                          EXPECT_TRUE(set->suidbBackDays->isEnabled());
                          back->click();
                          EXPECT_FALSE(set->suidbBackDays->isEnabled());
                      }
                      set->suibtSaveClick();
                      EXPECT_FALSE(set->isVisible());
                  });
        const Dataset rows = db().query(QStringLiteral("SELECT * FROM QTSysSet"));
        // Still one row after round 1, so the second save changed the row and did not add another.
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.text(QStringLiteral("PrintContent")), QStringLiteral("条码+数量+单价+金额"));
        EXPECT_EQ(rows.value(0, QStringLiteral("BackFlag")).toInt(), round == 0 ? 1 : 0);
        // Unticking in round 1 disables the box without emptying it: BackFlag goes from 1 to 0
        // while BackDays stays 7.
        EXPECT_EQ(rows.value(0, QStringLiteral("BackDays")).toInt(), 7);
        EXPECT_EQ(rows.value(0, QStringLiteral("CanPointVoucher")).toInt(), 1);
    }
}

// Covers this suite alone; the derived ShopsOnXScreen is a suite of its own and is instantiated
// separately.
TAVRO_INSTANTIATE_ENGINES(ShopsTest);


// The till settings on a 1024×768 X screen: its number boxes are as large as their text needs,
// with and without a window manager (which gives the window the size it asks for, not more).
class ShopsOnXScreen : public ShopsTest {
protected:
    void SetUp() override
    {
        // Checked before the base set-up, so nothing is prepared for a run that is skipped.
        if (!tavro::test::inXvfbChild())
            GTEST_SKIP() << "runs inside its Xvfb parent";
        ShopsTest::SetUp();
    }
};

TEST_P(ShopsOnXScreen, TheNumberBoxesAreAsLargeAsTheirText)
{
    grantAll("frmSHOPSysSet");
    // Set only inside the handler; without it a window that never opened would pass with no box
    // measured.
    bool shown = false;
    withModal([&] { menu->click(QStringLiteral("NQTSysSet")); },
              [&](QWidget *form) {
                  auto *set = qobject_cast<retail::TfrmSHOPSysSet *>(form);
                  ASSERT_NE(set, nullptr);
                  // The layout and a window manager may still change the size until the window is
                  // on screen, so measuring waits for that.
                  tavro::test::waitForExposed(set);
                  shown = true;
                  for (QAbstractSpinBox *box : std::initializer_list<QAbstractSpinBox *>{set->suidbAmountPoint, set->suidbPerJFAmount, set->suidbBackDays}) {
                      SCOPED_TRACE(box->objectName().toStdString());
                      // The height must reach the full size hint, while the width is held only to
                      // the minimum hint.
                      EXPECT_GE(box->height(), box->sizeHint().height());
                      EXPECT_GE(box->width(), box->minimumSizeHint().width());
                      // The box is mapped into the window's coordinates and must lie wholly
                      // inside, since a part beyond the edge would be cut off.
                      EXPECT_TRUE(set->rect().contains(QRect(box->mapTo(set, QPoint(0, 0)), box->size())));
                  }
                  core::CloseForm(set);
              });
    EXPECT_TRUE(shown);
}

TAVRO_INSTANTIATE_ENGINES(ShopsOnXScreen);

// A plain suite without an engine parameter, so it runs in the ordinary process, where the layout
// test itself skips.
class ShopsOnXScreenRun : public ::testing::Test {};

TEST_F(ShopsOnXScreenRun, WithAndWithoutAWindowManager)
{
    // The filter picks the SQLite instance alone, so the layout is checked with one engine on a
    // 1024×768 screen of 24-bit depth.
    const QStringList skipped = tavro::test::expectPassOnXvfb({QStringLiteral("1024x768x24")}, QStringLiteral("Engines/ShopsOnXScreen.*/SQLite"));
    // Whatever was skipped in the child is passed on as a skip here, so it does not look like a
    // pass.
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(u' ').toStdString();
}

} // namespace
