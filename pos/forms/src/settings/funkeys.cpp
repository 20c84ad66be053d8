// The shop's own function keys: the key text of a key event and the editor of FuncKeySet.
#include "tavro/pos/settingsforms.h"

#include "tavro/pos/posdata.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace tavro::pos {

using namespace tavro::formbuild;

namespace {

// The name of a key; shifted naming picks the shifted character of digit and punctuation keys
// and, with Caps Lock off, the upper-case letter.
QString keyName(int key, bool shifted, bool keypad)
{
    // Built once, on the first call. Main Return and keypad Enter share the text "Enter", so a
    // stored key doesn't tell them apart.
    static const QHash<int, QString> names{
        {Qt::Key_Backspace, QStringLiteral("BackSpace")}, {Qt::Key_Tab, QStringLiteral("TAB")}, {Qt::Key_Clear, QStringLiteral("Clear")},
        {Qt::Key_Return, QStringLiteral("Enter")}, {Qt::Key_Enter, QStringLiteral("Enter")}, {Qt::Key_Shift, QStringLiteral("Shift")},
        {Qt::Key_Control, QStringLiteral("Ctrl")}, {Qt::Key_Alt, QStringLiteral("Alt")}, {Qt::Key_Pause, QStringLiteral("Pause Break")},
        {Qt::Key_CapsLock, QStringLiteral("Caps Lock")}, {Qt::Key_Escape, QStringLiteral("Esc")}, {Qt::Key_Space, QStringLiteral("Space")},
        {Qt::Key_PageUp, QStringLiteral("Page Up")}, {Qt::Key_PageDown, QStringLiteral("Page Down")}, {Qt::Key_End, QStringLiteral("End")},
        {Qt::Key_Home, QStringLiteral("Home")}, {Qt::Key_Left, QStringLiteral("Left Arrow")}, {Qt::Key_Up, QStringLiteral("Up Arrow")},
        {Qt::Key_Right, QStringLiteral("Right Arrow")}, {Qt::Key_Down, QStringLiteral("Down Arrow")}, {Qt::Key_Select, QStringLiteral("Select")},
        {Qt::Key_Printer, QStringLiteral("Print")}, {Qt::Key_Execute, QStringLiteral("Execute")}, {Qt::Key_Print, QStringLiteral("Print Screen")},
        {Qt::Key_Insert, QStringLiteral("Insert")}, {Qt::Key_Delete, QStringLiteral("Delete")}, {Qt::Key_Help, QStringLiteral("Help")},
        {Qt::Key_Meta, QStringLiteral("Left Windows")}, {Qt::Key_Menu, QStringLiteral("Applications")},
        {Qt::Key_NumLock, QStringLiteral("Num Lock")}, {Qt::Key_ScrollLock, QStringLiteral("Scroll Lock")},
        // Shifted characters arrive as keys of their own.
        {Qt::Key_ParenRight, QStringLiteral(")")}, {Qt::Key_Exclam, QStringLiteral("!")}, {Qt::Key_At, QStringLiteral("@")},
        {Qt::Key_NumberSign, QStringLiteral("#")}, {Qt::Key_Dollar, QStringLiteral("$")}, {Qt::Key_Percent, QStringLiteral("%")},
        {Qt::Key_AsciiCircum, QStringLiteral("^")}, {Qt::Key_Ampersand, QStringLiteral("&")}, {Qt::Key_Asterisk, QStringLiteral("*")},
        {Qt::Key_ParenLeft, QStringLiteral("(")}, {Qt::Key_Colon, QStringLiteral(":")}, {Qt::Key_Less, QStringLiteral("<")},
        {Qt::Key_Underscore, QStringLiteral("_")}, {Qt::Key_Greater, QStringLiteral(">")}, {Qt::Key_Question, QStringLiteral("?")},
        {Qt::Key_AsciiTilde, QStringLiteral("~")}, {Qt::Key_BraceLeft, QStringLiteral("{")}, {Qt::Key_Bar, QStringLiteral("|")},
        {Qt::Key_BraceRight, QStringLiteral("}")}, {Qt::Key_QuoteDbl, QStringLiteral("\"")},
    };
    // Plain and shifted characters of the punctuation keys.
    static const QHash<int, std::pair<const char *, const char *>> punctuation{
        {Qt::Key_Semicolon, {";", ":"}}, {Qt::Key_Equal, {"=", "+"}}, {Qt::Key_Comma, {",", "<"}}, {Qt::Key_Minus, {"-", "_"}},
        {Qt::Key_Period, {".", ">"}}, {Qt::Key_Slash, {"/", "?"}}, {Qt::Key_QuoteLeft, {"`", "~"}}, {Qt::Key_BracketLeft, {"[", "{"}},
        {Qt::Key_Backslash, {"\\", "|"}}, {Qt::Key_BracketRight, {"]", "}"}}, {Qt::Key_Apostrophe, {"'", "\""}},
    };
    // Keypad keys are settled before the digit row, so Shift never turns them into punctuation: a
    // keypad 5 stays "5" where the main 5 would become "%". Keypad keys not matched here, such as
    // Enter, fall through to the common rules.
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return QString(QChar(key));
        static const QHash<int, QString> pad{{Qt::Key_Asterisk, QStringLiteral("*")}, {Qt::Key_Plus, QStringLiteral("+")},
                                             {Qt::Key_Minus, QStringLiteral("-")}, {Qt::Key_Period, QStringLiteral(".")},
                                             {Qt::Key_Slash, QStringLiteral("/")}};
        if (pad.contains(key))
            return pad.value(key);
    }
    // The string is indexed by the digit itself, so it has to start with the character above 0:
    // Shift+2 takes index 2, "@".
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return shifted ? QString(QChar(")!@#$%^&*("[key - Qt::Key_0])) : QString(QChar(key));
    // Qt gives the same code for a letter in either case, equal to its upper-case character, so
    // the plain name has to be lowered.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return shifted ? QString(QChar(key)) : QString(QChar(key)).toLower();
    // The F key codes run on without gaps: Key_F12 lies 11 above Key_F1, and adding 1 gives "F12".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    if (auto it = punctuation.constFind(key); it != punctuation.constEnd())
        return QString::fromLatin1(shifted ? it->second : it->first);
    if (key == Qt::Key_Plus)
        return QStringLiteral("+");
    // A key found in none of the tables yields an empty string.
    return names.value(key);
}

// Shown while browsing; setCapturing(false) puts it back after a capture.
const QString kBrowseHint = QStringLiteral("↑↓选择功能，按下按键设为自定义键；Enter后可设方向键、Tab、Enter或Esc；Esc退出");

} // namespace

// Packs the held modifiers into a number from 0 to 7, looks up their prefix and appends the key
// name. Ctrl+Shift+F5 gives 4 + 1 = 5, so "Ctrl+Shift" and then "Ctrl+Shift+F5". With no modifier
// the plain name stands alone: the A key gives "a".
QString ShortcutToText(Qt::KeyboardModifiers modifiers, int key, bool)
{
    int set = 0;
    if (modifiers & Qt::ShiftModifier)
        set |= 1;
    if (modifiers & Qt::AltModifier)
        set |= 2;
    if (modifiers & Qt::ControlModifier)
        set |= 4;
    // The position is the sum of the bits above (Shift 1, Alt 2, Ctrl 4), so the order here and
    // the bit values must change together.
    static const char *const prefixes[] = {"", "Shift", "Alt", "Alt+Shift", "Ctrl", "Ctrl+Shift", "Ctrl+Alt", "Ctrl+Alt+Shift"};
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (set == 0)
        return keyName(key, false, keypad);
    const QString prefix = QString::fromLatin1(prefixes[set]);
    // The press of a modifier key already carries its own flag, so the prefix names it. Going on
    // would give "Shift+Shift".
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt)
        return prefix;
    // Any modifier, not just Shift, asks for the shifted name: Ctrl with the A key reads "Ctrl+A",
    // and Ctrl with the main 1 reads "Ctrl+!".
    return prefix + QStringLiteral("+") + keyName(key, true, keypad);
}

TfrmFunKeySet::TfrmFunKeySet(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmFunKeySet"));
    setWindowTitle(QStringLiteral("自定义按键"));
    auto *layout = new QVBoxLayout(this);
    dbgKeys = named<DataGrid>(this, "dbgKeys");
    dbgKeys->setDataset(&dtsKeys);
    dbgKeys->setColumns({{QStringLiteral("FuncMemo"), QStringLiteral("功能描述"), 180},
                         {QStringLiteral("KeyString"), QStringLiteral("默认键"), 110},
                         {QStringLiteral("NewKeyString"), QStringLiteral("自定义键"), 120},
                         {QStringLiteral("Memo"), QStringLiteral("备注"), 160}});
    // Cells aren't typed into; the event filter turns key presses into the text of NewKeyString.
    dbgKeys->setReadOnly(true);
    dbgKeys->setRowNumbersVisible(false);
    // The filter sits on the inner view because that is what gets the focus in showEvent(), and it
    // must see a key before the view acts on it.
    dbgKeys->view()->installEventFilter(this);
    layout->addWidget(dbgKeys);
    lblHint = named<QLabel>(this, "lblHint", kBrowseHint);
    layout->addWidget(lblHint);
    btnDefault = button(this, "btnDefault", QStringLiteral("恢复默认"), this, &TfrmFunKeySet::restoreDefaults);
    btnSave = button(this, "btnSave", QStringLiteral("确定"), this, &TfrmFunKeySet::save);
    auto *cancel = button(this, "btnCancel", QStringLiteral("取消"), this, [this] { close(); });
    layout->addLayout(buttonRow({btnDefault, btnSave, cancel}));
    resize(FitOnScreen(640, 480));
}

// Reads the table again at each show, so changes that were not saved last time are gone. The grid
// is handed the dataset again once the new rows are in.
void TfrmFunKeySet::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    RunGuarded([this] {
        dtsKeys = DMFM().conClient.query(QStringLiteral("SELECT KeyName, FunName, FuncMemo, KeyString, NewKeyString, Memo FROM FuncKeySet ORDER BY KeyName"));
        dtsKeys.first();
        dbgKeys->setDataset(&dtsKeys);
    });
    dbgKeys->view()->setFocus();
}

// Keys pass through two modes: while capturing, the next key is taken as it is; while browsing, a
// few plain keys steer the dialog and the rest are stored. An empty list has no row to store into,
// so its keys go to the base class.
bool TfrmFunKeySet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != dbgKeys->view() || event->type() != QEvent::KeyPress || dtsKeys.isEmpty())
        return TfrmRootDialog::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    // Changes the current row in memory; the database is not touched until save().
    const auto store = [&] {
        dtsKeys.setValue(dtsKeys.recNo(), QStringLiteral("NewKeyString"), ShortcutToText(k->modifiers(), k->key()).trimmed());
    };
    // A chosen row (Enter) takes the next key, whatever it is; held modifiers alone keep it
    // waiting for the key they go with.
    if (m_capturing) {
        // Stored before the modifier test, so the row follows the keys as they go down: holding
        // Ctrl shows "Ctrl", and pressing F5 then overwrites it with "Ctrl+F5".
        store();
        const bool modifierOnly = k->key() == Qt::Key_Shift || k->key() == Qt::Key_Control || k->key() == Qt::Key_Alt || k->key() == Qt::Key_Meta;
        if (!modifierOnly)
            setCapturing(false);
        return true;
    }
    switch (k->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Arrows from the keypad carry KeypadModifier, so that flag is ignored. With a real
        // modifier the key is an assignment instead: Ctrl+Up is stored as "Ctrl+Up Arrow".
        if (k->modifiers() & ~Qt::KeypadModifier)
            break;
        return false;   // the list moves between the functions
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
            break;
        // Shift+Tab can arrive as Backtab or as Tab with Shift, and both must move backwards; only
        // a plain Tab moves forwards.
        focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (k->modifiers() & ~Qt::KeypadModifier)
            break;
        // Returns before store(), so the Enter that starts a capture is not itself recorded.
        setCapturing(true);
        return true;
    case Qt::Key_Escape:
        if (k->modifiers() != Qt::NoModifier)
            break;
        // Leaves without calling save(). To assign plain Esc, the row must be capturing first.
        close();
        return true;
    default:
        break;
    }
    // What is left becomes the new key at once, without Enter. Returning true keeps the view from
    // also using the key, for instance to search the list for a typed letter.
    store();
    return true;
}

// The flag and the hint change together here, so the text on screen matches what the next key will
// do.
void TfrmFunKeySet::setCapturing(bool on)
{
    m_capturing = on;
    lblHint->setText(on ? QStringLiteral("请按下新的按键（可以是方向键、Tab、Enter或Esc）") : kBrowseHint);
}

// Empties the custom key in all rows and leaves the KeyString column alone. Like a key press, this
// takes effect in the table only through save().
void TfrmFunKeySet::restoreDefaults()
{
    for (int r = 0; r < dtsKeys.rowCount(); ++r)
        dtsKeys.setValue(r, QStringLiteral("NewKeyString"), QString());
}

// Writes the changed rows under one transaction, with KeyName as the key column. A UserError skips
// the commit and the success message; either way the dialog stays open.
void TfrmFunKeySet::save()
{
    try {
        Connection &local = DMFM().conClient;
        Transaction t(local);
        dtsKeys.applyChanges(local, QStringLiteral("FuncKeySet"), {QStringLiteral("KeyName")});
        t.commit();
    } catch (const UserError &) {
        ShowHintBox(QStringLiteral("保存失败！"));
        return;
    }
    ShowHintBox(QStringLiteral("保存成功！"));
}

} // namespace tavro::pos
