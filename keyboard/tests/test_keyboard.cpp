// Tappora: what each touch sends (latches, function-key mode, the pad), how the window keeps its
// place, and the XTest sender delivering keys to the focused window of a real X server (Xvfb).
#include "keyboardform.h"
#include "tavro/test/screenshot.h"
#include "tavro/test/waits.h"

#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace tavro::keyboard;

namespace {

// Logs a press as "d" and a release as "u" with the code, so tests compare exact order without an
// X server. The log is borrowed and must outlive the recorder.
class Recorder : public KeySender {
public:
    explicit Recorder(QStringList *log) : m_log(log) {}
    void keyDown(int vk) override { *m_log << QStringLiteral("d%1").arg(vk); }
    void keyUp(int vk) override { *m_log << QStringLiteral("u%1").arg(vk); }
private:
    QStringList *m_log;
};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<QSettings>(dir.path() + QStringLiteral("/keyboard.ini"), QSettings::IniFormat);
        form = std::make_unique<TForm1>(std::make_unique<Recorder>(&sent), settings.get());
        form->show();
    }
    void press(const char *name) { form->key(QLatin1String(name))->click(); }

    // Members are destroyed in reverse order, so the form goes before the settings and the log it
    // points to, and the directory with the ini file goes last.
    QTemporaryDir dir;
    QStringList sent;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<TForm1> form;
};

TEST_F(KeyboardTest, LatchedModifiersHoldForOneKeyThenGoUp)
{
    struct Case {
        std::vector<const char *> keys;
        QStringList expected;
    };
    // Either side's key sends the same code, so Shift right releases what Shift left latched. With
    // Ctrl, Shift and Esc the modifiers go down as 17, 16 and come up as 16, 17, around the key.
    const Case cases[] = {
        {{"k_ShiftL", "k_a"}, {"d16", "d65", "u65", "u16"}},
        {{"k_CtrlL", "k_c"}, {"d17", "d67", "u67", "u17"}},
        {{"k_AltR", "k_Tab"}, {"d18", "d9", "u9", "u18"}},
        {{"k_CtrlL", "k_ShiftR", "k_Esc"}, {"d17", "d16", "d27", "u27", "u16", "u17"}},
        {{"k_ShiftL", "k_ShiftR"}, {"d16", "u16"}},
        {{"k_Win", "k_Win"}, {"d91", "u91"}},
        {{"k_Win", "k_e"}, {"d91", "d69", "u69", "u91"}},
        {{"k_Down"}, {"d40", "u40"}},
        {{"k_semicolon"}, {"d186", "u186"}},
    };
    for (const Case &c : cases) {
        // One form serves all the cases, so a latch left down by one would spoil the next; only
        // the log is reset.
        sent.clear();
        for (const char *k : c.keys)
            press(k);
        EXPECT_EQ(sent, c.expected) << c.keys.front();
        EXPECT_EQ(form->ShiftLatch, -1);
        EXPECT_EQ(form->CtrlLatch, -1);
        EXPECT_EQ(form->WinLatch, -1);
    }
}

TEST_F(KeyboardTest, ShiftShowsTheSignsUntilItGoesUp)
{
    // The latch alone changes the captions; the letter that uses it up brings the plain ones back.
    press("k_ShiftL");
    EXPECT_EQ(form->key(QStringLiteral("k_a"))->text(), QStringLiteral("A"));
    EXPECT_EQ(form->key(QStringLiteral("k_5"))->text(), QStringLiteral("%"));
    press("k_a");
    EXPECT_EQ(form->key(QStringLiteral("k_a"))->text(), QStringLiteral("a"));
    EXPECT_EQ(form->key(QStringLiteral("k_5"))->text(), QStringLiteral("5"));
}

TEST_F(KeyboardTest, FunctionKeyModeTurnsTheTopRowIntoF1ToF12)
{
    press("k_FKeys");
    EXPECT_EQ(form->key(QStringLiteral("k_5"))->text(), QStringLiteral("F5"));
    EXPECT_EQ(form->key(QStringLiteral("k_equal"))->text(), QStringLiteral("F12"));
    sent.clear();
    press("k_5");
    press("k_0");
    press("k_minus");
    press("k_equal");
    // F1 is 112, so 5 sends 112 + 4 = 116, 0 stands for F10 (121), and minus and equal for F11 and
    // F12 (122, 123).
    EXPECT_EQ(sent, (QStringList{"d116", "u116", "d121", "u121", "d122", "u122", "d123", "u123"}));
    EXPECT_EQ(form->FKeyMode, 0);   // ordinary keys do not end it
    // Latches stay over a function key.
    sent.clear();
    press("k_CtrlL");
    press("k_4");
    // There is no u17 here: unlike an ordinary key, a function key does not use up the latch. The
    // second Ctrl press below lets it go before Shift is tried.
    EXPECT_EQ(sent, (QStringList{"d17", "d115", "u115"}));
    EXPECT_EQ(form->CtrlLatch, 17);
    press("k_CtrlL");
    // Shift ends the mode.
    press("k_ShiftL");
    EXPECT_EQ(form->FKeyMode, -1);
    EXPECT_EQ(form->key(QStringLiteral("k_5"))->text(), QStringLiteral("%"));
    press("k_ShiftL");
    EXPECT_EQ(form->key(QStringLiteral("k_5"))->text(), QStringLiteral("5"));
}

TEST_F(KeyboardTest, ThePadSendsItsKeysAndKeepsTheRightEdge)
{
    tavro::test::saveScreenshot(form.get(), QStringLiteral("tappora-full"));
    ASSERT_FALSE(form->NumKeyMode);
    EXPECT_EQ(form->size(), form->fullSize());
    // First start without settings: the bottom-right corner of the work area.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form->geometry().right(), work.right());
    EXPECT_EQ(form->geometry().bottom(), work.bottom());

    form->move(-100, 50);   // the offscreen screen is narrower than the full keyboard
    // One past the last column, unlike QRect::right(); the later checks use the same sum. The pad
    // is narrower, so holding this edge means that x has to move.
    const int right = form->x() + form->width();
    press("k_Num");
    EXPECT_TRUE(form->NumKeyMode);
    EXPECT_EQ(form->size(), form->padSize());
    tavro::test::saveScreenshot(form.get(), QStringLiteral("tappora-pad"));
    EXPECT_EQ(form->x() + form->width(), right);
    sent.clear();
    press("p_Down");
    press("p_7");
    press("p_Back");
    press("p_Enter");
    // The pad's 7 sends the keypad code 96 + 7 = 103, not the top row's 55, while Down, Back and
    // Enter send the ordinary codes.
    EXPECT_EQ(sent, (QStringList{"d40", "u40", "d103", "u103", "d8", "u8", "d13", "u13"}));
    press("p_Num");
    EXPECT_FALSE(form->NumKeyMode);
    EXPECT_EQ(form->x() + form->width(), right);

    // The key is a toggle: the first press takes the extended block's width off the window, the
    // second puts it back.
    press("k_KEX");
    EXPECT_EQ(form->width(), form->fullSize().width() - form->ExtPanelWidth);
    press("k_KEX");
    EXPECT_EQ(form->width(), form->fullSize().width());
}

// On a screen narrower than the full keyboard (the offscreen screen is 800 wide) both layouts lie
// on the screen and every key of them within the window.
TEST_F(KeyboardTest, EveryKeyIsOnANarrowScreen)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // On a wider screen nothing would have to shrink and the checks below would prove nothing.
    ASSERT_LT(work.width(), TForm1::FullWidth);
    for (const char *layout : {"full", "pad"}) {
        SCOPED_TRACE(layout);
        EXPECT_TRUE(work.contains(form->geometry())) << form->x() << "," << form->y() << " " << form->width() << "x" << form->height();
        int keys = 0;
        for (QPushButton *b : form->findChildren<QPushButton *>()) {
            // The form may hold keys that are not on the shown layout; those are passed over.
            if (!b->isVisibleTo(form.get()))
                continue;
            ++keys;
            // A key's coordinates are relative to its own parent, so the centre is mapped to the
            // window before comparing.
            EXPECT_TRUE(form->rect().contains(b->mapTo(form.get(), b->rect().center()))) << b->objectName().toStdString();
        }
        // Keeps the loop from passing because it found no visible keys.
        EXPECT_GT(keys, 15);
        // Compared as std::string, since == on two char pointers would compare addresses. The
        // first round switches to the pad, the second back to the full layout.
        press(layout == std::string("full") ? "k_Num" : "p_Num");
    }
}

TEST_F(KeyboardTest, ACloseRequestHidesAndRemembersTheLayout)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("屏幕键盘"));   // the cashier's words
    EXPECT_EQ(form->objectName(), QStringLiteral("Form1"));
    // Shift is left latched on purpose: closing has to send its release, or the system would go on
    // seeing Shift held after the window is gone.
    press("k_ShiftL");
    press("k_Num");
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ShiftLatch, -1);
    EXPECT_TRUE(sent.contains(QStringLiteral("u16")));
    settings->sync();
    EXPECT_TRUE(settings->value(QStringLiteral("Sorbelin/NumKey/Numkey")).toBool());
    EXPECT_EQ(settings->value(QStringLiteral("Sorbelin/Window/Left")).toInt(), form->x());
    // The next start opens on the pad.
    TForm1 again(std::make_unique<Recorder>(&sent), settings.get());
    // This second form is never shown, so the layout must already be restored by its constructor.
    EXPECT_TRUE(again.NumKeyMode);
    EXPECT_EQ(again.size(), again.padSize());
    form->showKeyboard();
    EXPECT_TRUE(form->isVisible());
}

// The XTest sender on a real X server: the focused window receives the keys, with Shift held
// when latched.
TEST(XTestSenderTest, TheFocusedWindowReceivesTheKeys)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // The process id spreads parallel runs over displays 90 to 489; id 1234 gives 90 + 34 = :124.
    const QString display = QStringLiteral(":%1").arg(90 + (QCoreApplication::applicationPid() % 400));
    QProcess server;
    server.start(xvfb, {display, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(-1));
    Display *d = nullptr;
    // Until the server takes connections, or ends without (its display taken).
    tavro::test::waitUntil([&] { return (d = XOpenDisplay(display.toLocal8Bit().constData())) || server.state() == QProcess::NotRunning; });
    ASSERT_NE(d, nullptr) << server.readAllStandardError().toStdString();
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(d, w, KeyPressMask | FocusChangeMask);
    XMapWindow(d, w);
    XSync(d, False);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    // The sender uses a connection of its own, and the server keeps no order between connections.
    // Waiting here makes sure the focus is set before the sender asks for it.
    XSync(d, False);

    // There is no keyboard window in this test, so 0 is passed as its own id and the test window
    // can become the target.
    auto sender = makeXTestSender(0, display);
    ASSERT_NE(sender, nullptr);
    sender->trackTarget();
    sender->tap('A');
    // Shift is held around a whole tap, the way a latch does it, so the server itself applies it
    // to the B.
    sender->keyDown(16);
    sender->tap('B');
    sender->keyUp(16);
    sender->tap(112);
    sender->tap(40);

    QStringList got;
    tavro::test::waitUntil([&] {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            // Focus changes were selected too and arrive in the same queue; only presses count.
            if (e.type != KeyPress)
                continue;
            char text[8] = {};
            KeySym sym = 0;
            // The lookup takes the event's modifier state into account, which is why the same kind
            // of tap gives "a" without Shift and "B" with it.
            XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
            got << QString::fromLatin1(XKeysymToString(sym));
        }
        return got.size() >= 5;
    });
    // Five presses are expected, as Shift going down is one itself; releases were not selected and
    // never arrive.
    EXPECT_EQ(got, (QStringList{"a", "Shift_L", "B", "F1", "Down"}));
    // Both connections are closed while the server still runs, because Xlib by default ends the
    // whole process when it finds a connection broken.
    XCloseDisplay(d);
    sender.reset();
    server.terminate();
    server.waitForFinished(-1);
}

} // namespace
