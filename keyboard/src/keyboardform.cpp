/*
 * Draws an on-screen keyboard in two layouts, the full one (Panel1 and Panel2) and a number pad
 * (Panel3), and passes its clicks to a KeySender as virtual-key codes. Each button carries a tag
 * that SpeedBtnKeyClick or ExtendKeyClick turns into a code; buttons with tag 0 have a handler of
 * their own. Shift, Alt, Ctrl and Win latch on one click, and ReleaseModifiers and ReleaseWinKeys
 * let them go again. The constructor builds both layouts before it scales them and before it picks
 * the one to show. A local socket and the tray icon can show the window or end the program, while
 * a close request just hides it.
 */
#include "keyboardform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLocalSocket>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace tavro::keyboard {

namespace {

// Without an X display the keys go nowhere, but the window still works.
class NoSender : public KeySender {
public:
    void keyDown(int) override {}
    void keyUp(int) override {}
};

const QString kLatched = QStringLiteral("color: blue;");
const char *const kTag = "tag";

// An object without the property gives 0, a tag for which neither SpeedBtnKeyClick nor
// ExtendKeyClick sends anything.
int tagOf(const QObject *o)
{
    return o->property(kTag).toInt();
}

// Keys of the top rows and their shifted signs (captions only: what is sent follows the tag).
struct TopKey {
    const char *name = nullptr, *plain = nullptr, *shifted = nullptr;
};
// The names must match the object names given in buildFull, because SetTopRowCaptions uses the
// button it finds without a check. The caption of k_7 doubles the ampersand since a button takes a
// single one as a shortcut marker and would not draw it.
const TopKey kTopKeys[] = {
    {"k_grave", "`", "~"}, {"k_1", "1", "!"}, {"k_2", "2", "@"}, {"k_3", "3", "#"}, {"k_4", "4", "$"}, {"k_5", "5", "%"},
    {"k_6", "6", "^"}, {"k_7", "7", "&&"}, {"k_8", "8", "*"}, {"k_9", "9", "("}, {"k_0", "0", ")"}, {"k_minus", "-", "_"},
    {"k_equal", "=", "+"}, {"k_lbracket", "[", "{"}, {"k_rbracket", "]", "}"}, {"k_semicolon", ";", ":"}, {"k_quote", "'", "\""},
    {"k_backslash", "\\", "|"}, {"k_comma", ",", "<"}, {"k_period", ".", ">"}, {"k_slash", "/", "?"},
};

} // namespace

TForm1::TForm1(std::unique_ptr<KeySender> sender, QSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_sender(std::move(sender))
    , m_settings(settings)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("屏幕键盘"));
    // The window must not take the focus: the keys are meant for the window the user is typing in,
    // which has to stay the active one. addKey refuses the focus for each button for the same
    // reason.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Settings passed in stay the caller's and must outlive the form; without them the form opens
    // and owns its own.
    if (!m_settings) {
        m_ownSettings = std::make_unique<QSettings>(QStringLiteral("Fenwirra"), QStringLiteral("Soft"));
        m_settings = m_ownSettings.get();
    }
    // winId() forces the native window into being, so the window flags are set before it; changing
    // them later could replace the window and make this id stale.
    if (!m_sender)
        m_sender = makeXTestSender(winId());
    // From here on m_sender is never null, which is why no later call checks it.
    if (!m_sender)
        m_sender = std::make_unique<NoSender>();
    buildFull();
    buildPad();
    // Needs all panels and keys in place, since it resizes the existing children, and must come
    // before padSize() and fullSize() are used below, since it sets their scale.
    fitScreen();
    for (const TopKey &k : kTopKeys) {
        m_topPlain.insert(QLatin1String(k.name), QString::fromUtf8(k.plain));
        m_topShifted.insert(QLatin1String(k.name), QString::fromUtf8(k.shifted));
    }

    // Start: the layout and position kept from the last close.
    NumKeyMode = m_settings->value(QStringLiteral("Sorbelin/NumKey/Numkey"), false).toBool();
    // Panel3 lies over the same corner as Panel1, so the pad and the two full panels are never
    // shown together.
    Panel3->setVisible(NumKeyMode);
    Panel1->setVisible(!NumKeyMode);
    Panel2->setVisible(!NumKeyMode);
    const QSize size = NumKeyMode ? padSize() : fullSize();
    setFixedSize(size);
    int left = m_settings->value(QStringLiteral("Sorbelin/Window/Left"), 0).toInt();
    const int top = m_settings->value(QStringLiteral("Sorbelin/Window/Top"), 0).toInt();
    // Keeps the right edge on the screen: a window 856 wide on a screen 1920 wide starts at 1064
    // at the furthest.
    if (QScreen *s = QGuiApplication::primaryScreen(); s && left > s->geometry().width() - size.width())
        left = s->geometry().width() - size.width();
    move(left, top);
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setCursor(Qt::PointingHandCursor);
    // Comes after the loop, which gave this key the hand cursor too.
    key(QStringLiteral("k_KEX"))->setCursor(Qt::SizeAllCursor);

    connect(&m_targetPoll, &QTimer::timeout, this, [this] {
        m_sender->trackTarget();
    });
    // Ten calls a second, for as long as the form lives.
    m_targetPoll.start(100);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
        auto *menu = new QMenu(this);
        menu->addAction(QStringLiteral("显示"), this, &TForm1::showKeyboard);
        menu->addAction(QStringLiteral("关闭"), this, &TForm1::quit);
        m_tray->setContextMenu(menu);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this, menu](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick)
                showKeyboard();
            else if (r == QSystemTrayIcon::Trigger)
                menu->popup(QCursor::pos());
        });
        m_tray->show();
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QLocalSocket *s = m_server.nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // Commands are matched by their beginning, so a trailing line break or further
                // text does no harm; anything else is ignored.
                const QByteArray command = s->readAll();
                if (command.startsWith("show"))
                    showKeyboard();
                else if (command.startsWith("quit"))   // the till that started it has ended
                    quit();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

// A modifier still latched is let go here, or it would stay pressed for the other windows after
// the keyboard is gone.
TForm1::~TForm1()
{
    ReleaseModifiers();
}

// Returns true once this process owns the name, and false if another keyboard answers on it or the
// second attempt fails too. The probe has to come before removeServer: removing the name without
// asking would cut off a keyboard that is still running.
bool TForm1::listen(const QString &name)
{
    if (m_server.listen(name))
        return true;
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(300))
        return false;
    // A keyboard that died left its socket behind.
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

// The name is how key() finds the button later, so it must be unique within the form. The tag has
// a meaning only together with the handler the caller connects; the button does nothing until
// then.
QPushButton *TForm1::addKey(QWidget *panel, const QString &name, const QString &caption, int tag, int x, int y, int w, int h)
{
    auto *b = new QPushButton(caption, panel);
    b->setObjectName(name);
    b->setProperty(kTag, tag);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(x, y, w, h);
    return b;
}

void TForm1::buildFull()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 712, FullHeight);
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(712, 0, 144, FullHeight);

    // Letters all share tag 4, so the code comes from the caption when the key is clicked: q and Q
    // both give 81. They bypass SpeedBtnKeyClick and therefore let the latched keys go themselves.
    const auto speed = [this](QPushButton *b) {
        connect(b, &QPushButton::clicked, this, [this, b] {
            const int tag = tagOf(b);
            if (tag == 4) {
                // A letter: its virtual-key code is the upper-case character.
                tap(b->text().toUpper().at(0).unicode());
                ReleaseModifiers();
                ReleaseWinKeys();
            } else {
                SpeedBtnKeyClick(tag);
            }
        });
        return b;
    };
    const auto ext = [this](QPushButton *b) {
        connect(b, &QPushButton::clicked, this, [this, b] { ExtendKeyClick(tagOf(b)); });
        return b;
    };

    int x = 0;
    // Rows are 49 apart: a key of 48 and a gap of 1.
    const int r1 = 0, r2 = 49, r3 = 98, r4 = 147, r5 = 196;
    // Places keys from the current x and leaves x after the last one, so a row can be built in
    // pieces with a special key between them. Set x back before each new row. Keys with tag 4 are
    // also collected in m_letters, the list SetLetterCase works on.
    const auto row = [&](std::initializer_list<std::tuple<const char *, const char *, int, int>> keys, int y) {
        for (const auto &[name, caption, tag, w] : keys) {
            QPushButton *b = addKey(Panel1, QLatin1String(name), QString::fromUtf8(caption), tag, x, y, w);
            speed(b);
            if (tag == 4)
                m_letters << b;
            x += w + 1;
        }
    };
    x = 0;
    row({{"k_grave", "`", 192, 48}, {"k_1", "1", 49, 48}, {"k_2", "2", 50, 48}, {"k_3", "3", 51, 48}, {"k_4", "4", 52, 48},
         {"k_5", "5", 53, 48}, {"k_6", "6", 54, 48}, {"k_7", "7", 55, 48}, {"k_8", "8", 56, 48}, {"k_9", "9", 57, 48},
         {"k_0", "0", 48, 48}, {"k_minus", "-", 189, 48}, {"k_equal", "=", 187, 48}, {"k_Back", "Back", 21, 90}}, r1);
    x = 0;
    row({{"k_Tab", "Tab", 22, 73}, {"k_q", "q", 4, 48}, {"k_w", "w", 4, 48}, {"k_e", "e", 4, 48}, {"k_r", "r", 4, 48}, {"k_t", "t", 4, 48},
         {"k_y", "y", 4, 48}, {"k_u", "u", 4, 48}, {"k_i", "i", 4, 48}, {"k_o", "o", 4, 48}, {"k_p", "p", 4, 48},
         {"k_lbracket", "[", 219, 48}, {"k_rbracket", "]", 221, 48}}, r2);
    // Spans two rows: from 49 down 97 to 146, where the row at 98 ends as well. It fits beside
    // both because each of them reaches x = 662 (74 plus 12 keys of 49).
    speed(addKey(Panel1, QStringLiteral("k_Enter"), QStringLiteral("Enter"), 19, x, r2, 62, 97));
    x = 0;
    auto *caps = addKey(Panel1, QStringLiteral("k_Caps"), QStringLiteral("Caps"), 0, 0, r3, 73);
    connect(caps, &QPushButton::released, this, &TForm1::CapsClick);
    x = 74;
    row({{"k_a", "a", 4, 48}, {"k_s", "s", 4, 48}, {"k_d", "d", 4, 48}, {"k_f", "f", 4, 48}, {"k_g", "g", 4, 48}, {"k_h", "h", 4, 48},
         {"k_j", "j", 4, 48}, {"k_k", "k", 4, 48}, {"k_l", "l", 4, 48}, {"k_semicolon", ";", 186, 48}, {"k_quote", "'", 222, 48},
         {"k_backslash", "\\", 220, 48}}, r3);
    x = 0;
    row({{"k_ShiftL", "Shift", 13, 85}, {"k_z", "z", 4, 48}, {"k_x", "x", 4, 48}, {"k_c", "c", 4, 48}, {"k_v", "v", 4, 48},
         {"k_b", "b", 4, 48}, {"k_n", "n", 4, 48}, {"k_m", "m", 4, 48}, {"k_comma", ",", 188, 48}, {"k_period", ".", 190, 48},
         {"k_slash", "/", 191, 48}, {"k_ShiftR", "Shift", 14, 84}, {"k_Esc", "Esc", 20, 62}}, r4);
    x = 0;
    row({{"k_CtrlL", "Ctrl", 17, 73}, {"k_Win", "Win", 10, 48}, {"k_AltL", "Alt", 15, 48}}, r5);
    auto *fkeys = addKey(Panel1, QStringLiteral("k_FKeys"), QStringLiteral("F1..F12"), 0, x, r5, 83);
    connect(fkeys, &QPushButton::clicked, this, &TForm1::FKeyClick);
    // Steps over the key just placed by hand, its width of 83 plus the gap, because only row moves
    // x by itself.
    x += 84;
    row({{"k_Space", "", 23, 222}}, r5);
    auto *kex = addKey(Panel1, QStringLiteral("k_KEX"), QStringLiteral("KEX"), 0, x, r5, 58);
    connect(kex, &QPushButton::clicked, this, &TForm1::KexClick);
    x += 59;
    row({{"k_AltR", "Alt", 16, 51}, {"k_App", "App", 12, 48}, {"k_CtrlR", "Ctrl", 18, 84}}, r5);

    auto *move = new QLabel(QStringLiteral("Move"), Panel2);
    move->setObjectName(QStringLiteral("k_Move"));
    move->setGeometry(4, 4, 100, 30);
    auto *minimise = addKey(Panel2, QStringLiteral("k_Min"), QStringLiteral("Min"), 0, 110, 4, 30, 30);
    // Hides the window directly and not through closeEvent, the one place that writes the
    // settings.
    connect(minimise, &QPushButton::clicked, this, &QWidget::hide);
    const int c1 = 0, c2 = 49, c3 = 98;
    ext(addKey(Panel2, QStringLiteral("k_Ins"), QStringLiteral("Ins"), 82, c1, r2 - 10));
    ext(addKey(Panel2, QStringLiteral("k_Home"), QStringLiteral("Home"), 71, c2, r2 - 10));
    ext(addKey(Panel2, QStringLiteral("k_PgUp"), QStringLiteral("PgUp"), 73, c3, r2 - 10));
    ext(addKey(Panel2, QStringLiteral("k_Del"), QStringLiteral("Del"), 83, c1, r3 - 10));
    ext(addKey(Panel2, QStringLiteral("k_End"), QStringLiteral("End"), 79, c2, r3 - 10));
    ext(addKey(Panel2, QStringLiteral("k_PgDn"), QStringLiteral("PgDn"), 81, c3, r3 - 10));
    auto *num = addKey(Panel2, QStringLiteral("k_Num"), QStringLiteral("Num"), 0, c1, r4 - 10);
    connect(num, &QPushButton::clicked, this, &TForm1::NumClick);
    ext(addKey(Panel2, QStringLiteral("k_Up"), QStringLiteral("↑"), 72, c2, r4 - 10));
    // The input-method key sends nothing (the window in front keeps its own input method), so it
    // is not shown.
    addKey(Panel2, QStringLiteral("k_Ime"), QStringLiteral("Ime"), 0, c3, r4 - 10)->hide();
    ext(addKey(Panel2, QStringLiteral("k_Left"), QStringLiteral("←"), 75, c1, r5 - 10));
    ext(addKey(Panel2, QStringLiteral("k_Down"), QStringLiteral("↓"), 80, c2, r5 - 10));
    ext(addKey(Panel2, QStringLiteral("k_Right"), QStringLiteral("→"), 77, c3, r5 - 10));
}

void TForm1::buildPad()
{
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 0, PadWidth, PadHeight);
    const auto speed = [this](QPushButton *b) { connect(b, &QPushButton::clicked, this, [this, b] { SpeedBtnKeyClick(tagOf(b)); }); };
    const auto ext = [this](QPushButton *b) { connect(b, &QPushButton::clicked, this, [this, b] { ExtendKeyClick(tagOf(b)); }); };
    // Leaves a strip above the keys for the Move label and the Min button. Rows below follow every
    // 40, a key of 39 and a gap of 1, so Enter at 79 covers two of them.
    const int top = 34;
    const auto at = [](int col) { return col * 49; };
    // The pad's digits use the number-pad codes 96 to 105, not 48 to 57 as on the full keyboard,
    // so the function-key mode does not change them.
    speed(addKey(Panel3, QStringLiteral("p_7"), QStringLiteral("7"), 103, at(0), top));
    speed(addKey(Panel3, QStringLiteral("p_8"), QStringLiteral("8"), 104, at(1), top));
    speed(addKey(Panel3, QStringLiteral("p_9"), QStringLiteral("9"), 105, at(2), top));
    speed(addKey(Panel3, QStringLiteral("p_Back"), QStringLiteral("←"), 21, at(3), top));
    speed(addKey(Panel3, QStringLiteral("p_4"), QStringLiteral("4"), 100, at(0), top + 40, 48, 39));
    speed(addKey(Panel3, QStringLiteral("p_5"), QStringLiteral("5"), 101, at(1), top + 40, 48, 39));
    speed(addKey(Panel3, QStringLiteral("p_6"), QStringLiteral("6"), 102, at(2), top + 40, 48, 39));
    speed(addKey(Panel3, QStringLiteral("p_Enter"), QStringLiteral("Enter"), 19, at(3), top + 40, 48, 79));
    ext(addKey(Panel3, QStringLiteral("p_Del"), QStringLiteral("Del"), 83, at(4), top, 48, 39));
    ext(addKey(Panel3, QStringLiteral("p_Ins"), QStringLiteral("Ins"), 82, at(4), top + 40, 48, 39));
    speed(addKey(Panel3, QStringLiteral("p_1"), QStringLiteral("1"), 97, at(0), top + 80, 48, 39));
    speed(addKey(Panel3, QStringLiteral("p_2"), QStringLiteral("2"), 98, at(1), top + 80, 48, 39));
    speed(addKey(Panel3, QStringLiteral("p_3"), QStringLiteral("3"), 99, at(2), top + 80, 48, 39));
    auto *num = addKey(Panel3, QStringLiteral("p_Num"), QStringLiteral("Num"), 0, at(4), top + 80, 48, 39);
    connect(num, &QPushButton::clicked, this, &TForm1::NumClick);
    ext(addKey(Panel3, QStringLiteral("p_Up"), QStringLiteral("↑"), 72, at(5), top + 80, 48, 39));
    speed(addKey(Panel3, QStringLiteral("p_0"), QStringLiteral("0"), 96, at(0), top + 120, 48, 39));
    speed(addKey(Panel3, QStringLiteral("p_minus"), QStringLiteral("-"), 189, at(1), top + 120, 48, 39));
    speed(addKey(Panel3, QStringLiteral("p_period"), QStringLiteral("."), 190, at(2), top + 120, 48, 39));
    speed(addKey(Panel3, QStringLiteral("p_Esc"), QStringLiteral("Esc"), 20, at(3), top + 120, 48, 39));
    ext(addKey(Panel3, QStringLiteral("p_Left"), QStringLiteral("←"), 75, at(4), top + 120, 48, 39));
    ext(addKey(Panel3, QStringLiteral("p_Down"), QStringLiteral("↓"), 80, at(5), top + 120, 48, 39));
    auto *move = new QLabel(QStringLiteral("Move"), Panel3);
    move->setObjectName(QStringLiteral("p_Move"));
    move->setGeometry(140, 2, 100, 30);
    auto *minimise = addKey(Panel3, QStringLiteral("p_Min"), QStringLiteral("Min"), 0, 255, 2, 30, 30);
    connect(minimise, &QPushButton::clicked, this, &QWidget::hide);
}

// Searches the whole form and gives null for an unknown name; the callers here use the result
// unchecked, so renaming a button means changing every place that names it.
QPushButton *TForm1::key(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

void TForm1::tap(int vk)
{
    m_sender->tap(vk);
}

void TForm1::setLatchColour(const QStringList &names, bool on)
{
    for (const QString &n : names)
        key(n)->setStyleSheet(on ? kLatched : QString());
}

// Tags 10 to 23 are this form's own numbers and not key codes: tag 13 is Shift, while code 13,
// sent for tag 19, is Enter. Higher tags are the virtual-key codes themselves. A latch holds the
// tag of the key that set it and is -1 while the modifier is up.
void TForm1::SpeedBtnKeyClick(int tag)
{
    const auto release = [this] {
        ReleaseModifiers();
        ReleaseWinKeys();
    };
    switch (tag) {
    case 10:
        if (WinLatch < 0) {
            m_sender->keyDown(91);
            WinLatch = tag;
            setLatchColour({QStringLiteral("k_Win")}, true);
        } else {
            m_sender->keyUp(91);
            WinLatch = -1;
            setLatchColour({QStringLiteral("k_Win")}, false);
        }
        // Win does not stay combined with Shift, Alt or Ctrl: latching it lets those go, and
        // clicking one of them lets Win go.
        ReleaseModifiers();
        return;
    case 12:
        tap(93);
        ReleaseModifiers();
        return;
    case 13:
    case 14:
        // Shift ends the function-key mode: the top row shows its signs again.
        if (FKeyMode >= 0)
            FKeyClick();
        // Both Shift keys share one latch and one code, so the right one also lets go what the
        // left one pressed; Alt and Ctrl work alike. The three do not release each other, so Ctrl,
        // Alt and a letter can be combined.
        if (ShiftLatch < 0) {
            m_sender->keyDown(16);
            ShiftLatch = tag;
            setLatchColour({QStringLiteral("k_ShiftL"), QStringLiteral("k_ShiftR")}, true);
            SetLetterCase(true);
            SetTopRowCaptions(true);
        } else {
            m_sender->keyUp(16);
            ShiftLatch = -1;
            setLatchColour({QStringLiteral("k_ShiftL"), QStringLiteral("k_ShiftR")}, false);
            // Without Shift the letters go back to the Caps state, not simply to lower case.
            SetLetterCase(CapsOn);
            SetTopRowCaptions(false);
        }
        ReleaseWinKeys();
        return;
    case 15:
    case 16:
        if (AltLatch < 0) {
            m_sender->keyDown(18);
            AltLatch = tag;
        } else {
            m_sender->keyUp(18);
            AltLatch = -1;
        }
        setLatchColour({QStringLiteral("k_AltL"), QStringLiteral("k_AltR")}, AltLatch >= 0);
        ReleaseWinKeys();
        return;
    case 17:
    case 18:
        if (CtrlLatch < 0) {
            m_sender->keyDown(17);
            CtrlLatch = tag;
        } else {
            m_sender->keyUp(17);
            CtrlLatch = -1;
        }
        setLatchColour({QStringLiteral("k_CtrlL"), QStringLiteral("k_CtrlR")}, CtrlLatch >= 0);
        ReleaseWinKeys();
        return;
    case 19: tap(13); release(); return;
    case 20: tap(27); release(); return;
    case 21: tap(8); release(); return;
    case 22: tap(9); release(); return;
    case 23: tap(32); release(); return;
    default:
        break;
    }
    if (tag >= 48 && tag <= 57) {
        if (FKeyMode < 0) {
            tap(tag);
            release();
        } else {
            // F1 to F12 are codes 112 to 123. Key 1 (49) gives 112, key 9 (57) gives 120, and key
            // 0 (48), which stands after 9 on the keyboard, gives 121 for F10.
            tap(tag == 48 ? 121 : 112 + tag - 49);
        }
        return;
    }
    // Minus and equal end the top row and give F11 and F12; the other signs keep their own codes
    // in this mode.
    if (tag >= 186 && tag <= 192 && FKeyMode >= 0 && (tag == 189 || tag == 187)) {
        tap(tag == 189 ? 122 : 123);
        return;
    }
    // Number-pad keys and punctuation go out unchanged. A tag outside these ranges sends nothing.
    if ((tag >= 96 && tag <= 109) || (tag >= 186 && tag <= 192) || (tag >= 219 && tag <= 222)) {
        tap(tag);
        release();
    }
}

// Turns the tags of the editing and arrow keys into virtual-key codes, for example 71 (Home) into
// 36. These keys need this handler: SpeedBtnKeyClick has no range for 71 to 83 and would drop
// them.
void TForm1::ExtendKeyClick(int tag)
{
    static const QHash<int, int> codes = {{71, 36}, {72, 38}, {73, 33}, {75, 37}, {77, 39},
                                          {79, 35}, {80, 40}, {81, 34}, {82, 45}, {83, 46}};
    if (!codes.contains(tag))
        return;
    tap(codes.value(tag));
    ReleaseModifiers();
    ReleaseWinKeys();
}

void TForm1::FKeyClick()
{
    QPushButton *fkeys = key(QStringLiteral("k_FKeys"));
    // The order gives the captions F1 to F12 and must agree with the codes SpeedBtnKeyClick sends
    // for the same keys.
    static const char *const names[] = {"k_1", "k_2", "k_3", "k_4", "k_5", "k_6", "k_7", "k_8", "k_9", "k_0", "k_minus", "k_equal"};
    if (FKeyMode >= 0) {
        FKeyMode = -1;
        fkeys->setStyleSheet(QString());
        // Shift may have been latched before the mode began, so the captions return to the row
        // that fits it now.
        for (const char *n : names)
            key(QLatin1String(n))->setText(ShiftLatch >= 0 ? m_topShifted.value(QLatin1String(n)) : m_topPlain.value(QLatin1String(n)));
    } else {
        FKeyMode = 0;
        fkeys->setStyleSheet(kLatched);
        int i = 1;
        for (const char *n : names)
            key(QLatin1String(n))->setText(QStringLiteral("F%1").arg(i++));
    }
}

void TForm1::CapsClick()
{
    // Asks the sender for the real lock state, which a hardware keyboard may have changed
    // meanwhile. It is read before the tap because the tap switches it, hence the negation.
    CapsOn = !m_sender->capsLockOn();
    tap(20);
    SetLetterCase(CapsOn);
}

// Letter captions follow the argument but the size of the Caps caption follows CapsOn, so a
// latched Shift raises the letters without making Caps look switched on.
void TForm1::SetLetterCase(bool upper)
{
    for (QPushButton *b : m_letters)
        b->setText(upper ? b->text().toUpper() : b->text().toLower());
    QFont f = key(QStringLiteral("k_Caps"))->font();
    f.setPixelSize(CapsOn ? 25 : 20);
    key(QStringLiteral("k_Caps"))->setFont(f);
}

void TForm1::SetTopRowCaptions(bool shifted)
{
    for (auto it = m_topPlain.cbegin(); it != m_topPlain.cend(); ++it) {
        // While the top row shows F1 to F12, its captions must survive a Shift release. The test
        // below picks the digit keys by their names, k_0 to k_9; signs such as k_comma still
        // change.
        if (FKeyMode >= 0 && QStringList{QStringLiteral("k_minus"), QStringLiteral("k_equal")}.contains(it.key()))
            continue;
        if (FKeyMode >= 0 && it.key().size() == 3 && it.key().at(2).isDigit())
            continue;
        key(it.key())->setText(shifted ? m_topShifted.value(it.key()) : it.value());
    }
}

// Lets go Shift, Alt and Ctrl after the key they were meant for. With none latched it returns at
// once, so plain typing is not slowed by the wait.
void TForm1::ReleaseModifiers()
{
    if (ShiftLatch < 0 && AltLatch < 0 && CtrlLatch < 0)
        return;
    // The target sees the combination before the modifiers go up.
    QEventLoop wait;
    QTimer::singleShot(50, &wait, &QEventLoop::quit);
    wait.exec();
    // The wait handles events, so a click during it may already have changed a latch; each one is
    // therefore tested only now.
    if (ShiftLatch >= 0) {
        m_sender->keyUp(16);
        ShiftLatch = -1;
        setLatchColour({QStringLiteral("k_ShiftL"), QStringLiteral("k_ShiftR")}, false);
        SetLetterCase(CapsOn);
        SetTopRowCaptions(false);
    }
    if (AltLatch >= 0) {
        m_sender->keyUp(18);
        AltLatch = -1;
        setLatchColour({QStringLiteral("k_AltL"), QStringLiteral("k_AltR")}, false);
    }
    if (CtrlLatch >= 0) {
        m_sender->keyUp(17);
        CtrlLatch = -1;
        setLatchColour({QStringLiteral("k_CtrlL"), QStringLiteral("k_CtrlR")}, false);
    }
}

void TForm1::ReleaseWinKeys()
{
    if (WinLatch < 0)
        return;
    m_sender->keyUp(91);
    WinLatch = -1;
    setLatchColour({QStringLiteral("k_Win")}, false);
}

// Switches layouts and shifts the window so that one at full width keeps its right edge. With
// widths of 856 and 300, a window at x = 100 moves to 656 and both end at 956; switching back
// gives 656 + 300 - 856 = 100.
void TForm1::NumClick()
{
    if (!NumKeyMode) {
        NumKeyMode = true;
        int left = x() + (fullSize().width() - padSize().width());
        if (QScreen *s = QGuiApplication::primaryScreen(); s && left > s->geometry().width() - padSize().width())
            left = s->geometry().width() - padSize().width();
        Panel1->hide();
        Panel2->hide();
        Panel3->show();
        setFixedSize(padSize());
        move(left, y());
    } else {
        NumKeyMode = false;
        const int left = x() + padSize().width() - fullSize().width();
        Panel3->hide();
        Panel1->show();
        Panel2->show();
        // Panel2 is visible again, so the flag must say so; otherwise the next KEX click would
        // widen the window instead of folding the panel away.
        ExtPanelHidden = false;
        setFixedSize(fullSize());
        move(left, y());
    }
    update();
}

// Takes the panel's width off the window or adds it back, so two clicks restore the size.
// ExtPanelWidth is measured in the first showEvent, after any scaling.
void TForm1::KexClick()
{
    if (!ExtPanelHidden) {
        setFixedWidth(width() - ExtPanelWidth);
        Panel2->hide();
    } else {
        Panel2->show();
        setFixedWidth(width() + ExtPanelWidth);
    }
    ExtPanelHidden = !ExtPanelHidden;
}

QSize TForm1::fullSize() const
{
    return QSize(qRound(FullWidth * m_scale), qRound(FullHeight * m_scale));
}

QSize TForm1::padSize() const
{
    return QSize(qRound(PadWidth * m_scale), qRound(PadHeight * m_scale));
}

// Panels and keys drawn smaller by one factor where the screen is narrower than the full keyboard.
void TForm1::fitScreen()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    // Only shrinks, never enlarges.
    if (!s || s->availableGeometry().width() >= FullWidth)
        return;
    m_scale = double(s->availableGeometry().width()) / FullWidth;
    // Scales the edges rather than the width, so rounding cannot make neighbours overlap. At a
    // scale of 0.5, a key at 49 with width 48 runs from 24 to 48, and the next one, at 98, starts
    // at 49.
    const auto scaled = [this](const QRect &r) {
        const int left = int(r.left() * m_scale), top = int(r.top() * m_scale);
        return QRect(left, top, int((r.left() + r.width()) * m_scale) - left, int((r.top() + r.height()) * m_scale) - top);
    };
    // Geometry is relative to the parent, so panels and their keys can each be scaled on their
    // own. The Move labels are included because QLabel is a QFrame. A second run would shrink
    // everything again.
    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QFrame *>(w) || qobject_cast<QPushButton *>(w))
            w->setGeometry(scaled(w->geometry()));
}

// Sets the window into the bottom right corner of the area: 856 by 245 in an area of 1920 by 1040
// at the origin goes to 1064, 795.
void TForm1::placeAtStart(const QRect &workArea)
{
    move(workArea.x() + workArea.width() - width(), workArea.y() + workArea.height() - height());
}

// Sets the starting state once; later shows keep the place, the captions and the latches as they
// are.
void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    CapsOn = m_sender->capsLockOn();
    SetLetterCase(CapsOn);
    ExtPanelWidth = Panel2->width();
    ShiftLatch = AltLatch = CtrlLatch = WinLatch = FKeyMode = -1;
    if (QScreen *s = QGuiApplication::primaryScreen())
        placeAtStart(s->availableGeometry());
}

// Buttons take their own presses, so this sees those on the free background and those the labels
// pass up. The window system then carries out the drag itself.
void TForm1::mousePressEvent(QMouseEvent *event)
{
    // The background and the "Move" labels move the window.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

// Raises the window without activating it, so the window being typed in keeps the focus.
void TForm1::showKeyboard()
{
    showNormal();
    raise();
}

void TForm1::quit()
{
    // Must be set before quitting, or closeEvent would refuse a close that comes with it and only
    // hide the window.
    m_quitting = true;
    ReleaseModifiers();
    qApp->quit();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_quitting) {
        event->accept();
        return;
    }
    // A close request only hides the keyboard; the tray's "关闭" ends it.
    ReleaseModifiers();
    ReleaseWinKeys();
    // Read before hide(), after which no panel counts as visible and the pad would be stored as
    // off.
    NumKeyMode = Panel3->isVisible();
    m_settings->setValue(QStringLiteral("Sorbelin/Window/Top"), y());
    m_settings->setValue(QStringLiteral("Sorbelin/Window/Left"), x());
    m_settings->setValue(QStringLiteral("Sorbelin/NumKey/Numkey"), NumKeyMode);
    // Writes the values out at once instead of leaving it to a later moment, since the program
    // goes on running hidden.
    m_settings->sync();
    hide();
    event->ignore();
}

} // namespace tavro::keyboard

#include "moc_keyboardform.cpp"
