// The till settings dialog and the function key editor, opened from the main window's F7.
#include "keycashier.h"
#include "postest.h"
#include "ptypair.h"

#include "tavro/pos/mainwindow.h"
#include "tavro/pos/settingsforms.h"
#include "tavro/platform/inifile.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"

#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

// The text is built as the held modifiers, always in the order Ctrl, Alt, Shift, followed by the
// key. The rows pin down the odd cases: a letter alone is lower case but upper case after Ctrl,
// Alt turns 1 into "!", a modifier pressed by itself is not named twice, an unknown key leaves a
// trailing "+", and the keypad flag adds nothing.
TEST(FunctionKeys, KeyTextsOfKeyEvents)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    const QList<std::tuple<Qt::KeyboardModifiers, int, const char *>> cases{
        {ctrl | shift, Qt::Key_F5, "Ctrl+Shift+F5"},
        {alt, Qt::Key_1, "Alt+!"},
        {ctrl, Qt::Key_A, "Ctrl+A"},
        {Qt::NoModifier, Qt::Key_A, "a"},
        {Qt::NoModifier, Qt::Key_F9, "F9"},
        {ctrl, Qt::Key_Control, "Ctrl"},
        {ctrl | shift, Qt::Key_Shift, "Ctrl+Shift"},
        {ctrl, Qt::Key_unknown, "Ctrl+"},
        {ctrl | alt | shift, Qt::Key_Delete, "Ctrl+Alt+Shift+Delete"},
        {alt | shift, Qt::Key_Semicolon, "Alt+Shift+:"},
        {Qt::NoModifier, Qt::Key_Semicolon, ";"},
        {Qt::KeypadModifier, Qt::Key_5, "5"},
        {Qt::NoModifier, Qt::Key_Escape, "Esc"},
    };
    // All rows share one expectation line, so the expected text is added to the message to tell
    // which row failed.
    for (const auto &[mods, key, text] : cases)
        EXPECT_EQ(ShortcutToText(mods, key), QString::fromLatin1(text)) << text;
}

class SettingsTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        // A skip or fatal failure inside the base SetUp only leaves that function, so it has to be
        // checked here. Otherwise the steps below would run on a half-built fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        addShop(QStringLiteral("S1"), QStringLiteral("01"), QStringLiteral("ST1"));
        // The two cashiers differ in the last argument: C1 holds the settings right and C2 holds
        // none. The tests start as C1 and switch to C2 to see the refusal.
        addCashier(QStringLiteral("C1"), QStringLiteral("01"), QStringLiteral("S1"), QStringLiteral("1"), 0, {RightSettings});
        addCashier(QStringLiteral("C2"), QStringLiteral("02"), QStringLiteral("S1"), QStringLiteral("1"), 0, {});
        ASSERT_TRUE(connectTill());
        openLocal();
        Till().strCashierNo = QStringLiteral("C1");
        installMessageBoxes();
    }
    QString ini(const char *section, const char *key) { return IniReadString(iniFile, QString::fromLatin1(section), QString::fromLatin1(key)); }
    // Presses F7 on a new main window and runs `step` on the settings dialog that opens. Any other
    // kind of dialog reaching the runner is only shown and closed, without `step`.
    void openSettings(const std::function<void(TfrmQTSystemSet *)> &step)
    {
        TfrmMain main;
        // The runner has to exist before F7 is pressed, because it takes the place of the dialog's
        // own modal loop.
        ScopedModalRunner runner([&](QDialog *d) {
            d->show();
            QApplication::processEvents();
            if (auto *s = qobject_cast<TfrmQTSystemSet *>(d))
                step(s);
            // A step that ended with OK has already hidden the dialog. Otherwise it is closed
            // here, which counts as cancelling.
            if (d->isVisible())
                d->close();
            return 0;
        });
        QTest::keyClick(&main, Qt::Key_F7);
    }
};

TEST_P(SettingsTest, TheFileIsShownAndWrittenBack)
{
    const struct {
        const char *section, *key, *value;
    } stored[] = {
        {"HardWareSet", "HavePrinter", "Y"},    {"HardWareSet", "PrintPort", "USB|POS58"}, {"HardWareSet", "PrintModel", "1"},
        {"HardWareSet", "PaperType", "1"},      {"HardWareSet", "HaveScreen", "Y"},        {"HardWareSet", "ScreenType", "IC-851A"},
        {"HardWareSet", "ScreenPort", "Com3"},  {"HardWareSet", "HaveCashBox", "Y"},       {"HardWareSet", "CashBoxPort", "1"},
        {"HardWareSet", "CashBoxCommand", "Open3.com"}, {"Options", "Header", "欢迎光临"},  {"Options", "wxbarshow", "2"},
        {"Options", "PrintContent", "条码+数量+单价+金额"}, {"Options", "PrintDiscount", "1"},
    };
    // The values hold Chinese text and are decoded as UTF-8, while section and key names are plain
    // Latin-1. All must be in the file before the dialog opens and reads it.
    for (const auto &s : stored)
        IniWriteString(iniFile, QString::fromLatin1(s.section), QString::fromLatin1(s.key), QString::fromUtf8(s.value));
    RecordingScope boxes;
    openSettings([&](TfrmQTSystemSet *s) {
        EXPECT_EQ(s->suiCmbPrintPort->currentText(), QStringLiteral("USB|POS58"));
        EXPECT_EQ(s->suiCmbPrintType->currentText(), QStringLiteral("自定义打印模式"));
        EXPECT_EQ(s->suiCmbPageType->currentText(), QStringLiteral("宽度57mm"));
        // The file holds an index here, not the text: "1" shows this entry, and index 0, chosen
        // further down, is written back as "0".
        EXPECT_EQ(s->suiCmbBoxPort->currentText(), QStringLiteral("接钱箱卡"));
        EXPECT_EQ(s->suiCmbBoxCommand->currentText(), QStringLiteral("Open3.com"));
        EXPECT_EQ(s->suirdbWXBarShow->currentText(), QStringLiteral("电脑展示"));
        EXPECT_EQ(s->suidbPrintContent->currentIndex(), 2);
        EXPECT_TRUE(s->suidbPrintDiscount->isChecked());
        // Unticking the display keeps its model and port.
        s->suiChkScreen->setChecked(false);
        EXPECT_FALSE(s->suiCmbScreenType->isEnabled());
        // A drawer connection brings its own presets.
        s->suiCmbBoxPort->setCurrentIndex(0);
        EXPECT_EQ(s->suiCmbBoxCommand->currentText(), QStringLiteral("27+112+0+50+250"));
        // Must follow the port change, since choosing a port replaces the command with that port's
        // preset. A typed command that is no preset is saved as it stands.
        s->suiCmbBoxCommand->setEditText(QStringLiteral("27+112+9"));
        s->btnOK->click();
    });
    EXPECT_EQ(ini("HardWareSet", "HaveScreen"), QStringLiteral("N"));
    EXPECT_EQ(ini("HardWareSet", "ScreenType"), QStringLiteral("IC-851A"));
    EXPECT_EQ(ini("HardWareSet", "ScreenPort"), QStringLiteral("Com3"));
    EXPECT_EQ(ini("HardWareSet", "PrintPort"), QStringLiteral("USB|POS58"));
    EXPECT_EQ(ini("HardWareSet", "CashBoxPort"), QStringLiteral("0"));
    EXPECT_EQ(ini("HardWareSet", "CashBoxCommand"), QStringLiteral("27+112+9"));
    EXPECT_EQ(ini("Options", "wxbarshow"), QStringLiteral("2"));
    EXPECT_EQ(ini("Options", "Header"), QStringLiteral("欢迎光临"));
    // This key was not among the values stored above, yet saving the form writes it out as "0".
    EXPECT_EQ(ini("Options", "PrintOrderNo"), QStringLiteral("0"));
    EXPECT_TRUE(boxes.texts().isEmpty());

    // An empty wxbarshow shows the first choice and is written as "0".
    IniWriteString(iniFile, QStringLiteral("Options"), QStringLiteral("wxbarshow"), QString());
    openSettings([](TfrmQTSystemSet *s) {
        EXPECT_EQ(s->suirdbWXBarShow->currentIndex(), 0);
        s->btnOK->click();
    });
    EXPECT_EQ(ini("Options", "wxbarshow"), QStringLiteral("0"));
}

TEST_P(SettingsTest, TheDeviceTestsSaveFirstAndTellAFailure)
{
    PtyPair display;
    ASSERT_TRUE(display.ok()) << "pseudo-terminal";
    // Maps the port name Com2 to the pseudo-terminal, so what the dialog sends to that port can be
    // read back by the test.
    IniWriteString(iniFile, QStringLiteral("Ports"), QStringLiteral("Com2"), display.device());
    RecordingScope boxes;
    openSettings([&](TfrmQTSystemSet *s) {
        // Tab reaches the bottom buttons in the order they are shown.
        QStringList order;
        s->btnKeys->setFocus();
        // The label is taken before Tab is pressed, so three rounds give the starting button and
        // the two after it.
        for (int i = 0; i < 3; ++i) {
            order << static_cast<QPushButton *>(QApplication::focusWidget())->text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(order, (QStringList{QStringLiteral("自定义按键"), QStringLiteral("确 定"), QStringLiteral("取 消")}));
        s->suiChkScreen->setChecked(true);
        s->suiCmbScreenType->setCurrentText(QStringLiteral("DIY-PDLED8"));
        s->suiCmbScreenPort->setCurrentText(QStringLiteral("Com2"));
        s->btnTestScreen->click();
        // 14 bytes are expected: two sequences of 3, the 7 characters of "8888.88" and a carriage
        // return. Both sides are turned to hex so that a mismatch is readable.
        EXPECT_EQ(display.read(14).toHex(' '), (QByteArray::fromHex("1B7332 1B5141") + "8888.88\r").toHex(' '));
        s->suiChkCashBox->setChecked(false);
        s->btnTestBox->click();   // no drawer: nothing opened
        // A drawer on the printer's port without a printer: its reason alone.
        s->suiChkCashBox->setChecked(true);
        s->suiCmbBoxPort->setCurrentIndex(0);
        s->suiCmbBoxCommand->setEditText(QStringLiteral("27+112+0+50+250"));
        s->suiChkPrinter->setChecked(false);
        s->btnTestBox->click();
    });
    EXPECT_EQ(ini("HardWareSet", "HaveScreen"), QStringLiteral("Y"));   // saved by the test, though the dialog was cancelled
    // The whole list is compared, so order and count matter too: the last click adds its reason
    // and no further general failure text.
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("测试失败"), QStringLiteral("没有设置打印机连接端口,打开钱箱失败！")}));

    // Without right 6 the dialog tells and closes.
    Till().strCashierNo = QStringLiteral("C2");
    // The recorder still holds the two texts from the first half.
    boxes.clear();
    openSettings([](TfrmQTSystemSet *s) {
        // Gives a close that is still queued the chance to run before visibility is checked.
        QApplication::processEvents();
        EXPECT_FALSE(s->isVisible());
    });
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("对不起，您没有权限使用该功能, 请与后台管理员联系！")});
    DisplayDriver().com_rest();
}

TEST_P(SettingsTest, TheKeyEditorStoresTheKeyPressedOnItsRow)
{
    RecordingScope boxes;
    openSettings([&](TfrmQTSystemSet *s) {
        // Set up while the outer runner is still inside its step, so that the key editor opened by
        // `btnKeys` is handled here instead.
        ScopedModalRunner inner([&](QDialog *d) {
            auto *keys = qobject_cast<TfrmFunKeySet *>(d);
            d->show();
            QApplication::processEvents();
            EXPECT_EQ(keys->dtsKeys.rowCount(), 27);
            // The key goes to the current row, so the row has to be selected before the key is
            // sent to the grid's view.
            keys->dtsKeys.locate(QStringLiteral("KeyName"), QStringLiteral("btGet"));
            QTest::keyClick(keys->dbgKeys->view(), Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(keys->dtsKeys.text(QStringLiteral("NewKeyString")), QStringLiteral("Ctrl+Shift+F5"));
            keys->btnSave->click();
            keys->btnDefault->click();   // then cancelled: the table keeps the saved key
            d->close();
            return 0;
        });
        s->btnKeys->click();
    });
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
    // Read from the local database rather than the grid's data set, which the defaults button has
    // changed since the save.
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT NewKeyString FROM FuncKeySet WHERE KeyName='btGet'")).toString(), QStringLiteral("Ctrl+Shift+F5"));
}

// At the keyboard alone: the arrows move between the functions, Enter chooses a row that then
// takes whatever key comes next (also an arrow or Esc), and Esc leaves.
TEST_P(SettingsTest, TheKeyEditorIsWorkedWithTheKeyboardAlone)
{
    TfrmFunKeySet keys;
    KeyCashier k;
    // Reads a row by its index, whichever row is current, and still works after the dialog has
    // closed because `keys` lives on the stack.
    const auto row = [&](int r) { return keys.dtsKeys.value(r, QStringLiteral("NewKeyString")).toString(); };
    k.on(QStringLiteral("frmFunKeySet"), [&](QWidget *) {
        QWidget *grid = keys.dbgKeys->view();
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_EQ(keys.dtsKeys.recNo(), 0);
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_EQ(keys.dtsKeys.recNo(), 1);
        QTest::keyClick(grid, Qt::Key_F9);   // a plain key goes to the current row at once
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Up);
        // Up was taken as the key for row 2, so the current row did not move.
        EXPECT_EQ(keys.dtsKeys.recNo(), 2);
        // Only one key is taken per Enter, so this Down moves again, to row 3.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Control, Qt::ControlModifier);   // waits for the key held with it
        QTest::keyClick(grid, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Escape);
        // Esc went into row 4 instead of closing the dialog.
        EXPECT_TRUE(keys.isVisible());
        // Tab leaves the list for the buttons, in the order they are shown.
        QTest::keyClick(grid, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), keys.btnDefault);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), keys.btnSave);
        // Two steps back, from save to defaults and from there to the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), grid);
        // No row is waiting for a key now, so the same Esc that was stored before closes the
        // dialog.
        QTest::keyClick(grid, Qt::Key_Escape);
    });
    ShowModal(&keys);
    // Shows that the step really ran. Had it not, its expectations would have been passed over
    // silently.
    EXPECT_FALSE(k.pendingSteps());
    EXPECT_FALSE(keys.isVisible());
    EXPECT_EQ(row(1), QStringLiteral("F9"));
    EXPECT_EQ(row(2), QStringLiteral("Up Arrow"));
    EXPECT_EQ(row(3), QStringLiteral("Ctrl+Shift+F5"));
    EXPECT_EQ(row(4), QStringLiteral("Esc"));
}

// The TEST_P bodies above run only through this instantiation, whereas the plain FunctionKeys test
// needs none.
TAVRO_INSTANTIATE_ENGINES(SettingsTest);

} // namespace
} // namespace tavro::test
