#pragma once

#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <span>

class QAction;
class QMainWindow;
class QMenu;

namespace tavro::core {

// ---- the command registry: every item of the main window's menu as data.

enum class MenuEntryKind : unsigned char {
    Menu,          // top-level menu or submenu
    Command,       // item with a click handler
    Item,          // item without a handler
    WindowAction,  // item bound to a standard MDI window action
    Separator,
};

// What a command's click does.
enum class CommandMode : unsigned char {
    SingleMdi,    // one window per form class, brought to the front when open
    NewMdi,       // a new MDI window on every click
    Modal,        // modal dialog, freed when it closes
    Launcher,     // starts an outside program or document
    WindowMode,   // switches the tabbed MDI view on and closes home page and dashboard
    CloseMain,    // closes the main window
};

struct MenuEntry {
    const char *key = nullptr;         // component name of the item: the command key
    const char *caption = nullptr;     // UTF-8
    const char *parent = nullptr;      // key of the enclosing menu; nullptr for top-level menus
    MenuEntryKind kind;
    CommandMode mode;
    const char *formClass = nullptr;   // form opened by the command; nullptr when none
    bool hidden;             // hidden in the form, before the visibility rules
    const char *handlerOf = nullptr;   // the item whose handler this one runs; nullptr: its own
    int subsystem;           // subsystem of the form class; 0 on commands: that of the top-level menu
    const char *shortcut = nullptr;    // key sequence text or nullptr
    WindowCommand windowCommand;  // for window actions

    QString keyText() const { return QString::fromLatin1(key); }
    QString captionText() const { return QString::fromUtf8(caption); }
    QString formClassText() const { return formClass ? QString::fromLatin1(formClass) : QString(); }
    bool isCommand() const { return kind == MenuEntryKind::Command; }
};

// Every menu entry, in menu order (a submenu precedes its items).
std::span<const MenuEntry> menuEntries();
// The entry of an item name, or nullptr.
const MenuEntry *findMenuEntry(const QString &key);
// The entry whose handler a command runs (itself unless it shares another item's handler).
const MenuEntry &handlerEntry(const MenuEntry &entry);
// Keys of the enclosing menus, outermost first.
QStringList menuPath(const QString &key);
// Subsystem of the form a command opens (the command's own mark, else its top-level menu's).
int formSubsystem(const MenuEntry &entry);
// Command keys in menu order.
QStringList commandKeys();

// ---- outside programs

struct ShellRequest {
    QString target;      // file, program or address
    QString verb;        // "open" or empty for the default action
    QString parameters;
};
// Starts outside programs; replaceable so that tests see the requests.
using ShellRunner = std::function<void(const ShellRequest &)>;
ShellRunner setShellRunner(ShellRunner runner);  // empty restores the default; returns the previous
// False when nothing could take the target (no program for the page, say); a test's runner takes
// every request.
bool RunShell(const ShellRequest &request);

// The desktop calculator standing in for "calc.exe".
QString calculatorProgram();
// Opens the index of the help pages the program home ships (Help/index.html), or says it is
// missing. False then.
bool OpenHelpIndex();

// ---- the menu built on a main window

// Extra steps a later part of the program adds to a command.
struct CommandHooks {
    // Replaces the whole handler (for example switching operator, which also refreshes the status
    // bar). A command with its own handler is available whether or not its form is registered.
    std::function<void()> handler;
    // Runs on a newly created form: a modal one before it is shown, an MDI one once it is in
    // its window (not when an open window is only brought to the front).
    std::function<void(QWidget *)> prepare;
    // Runs after a modal form closed, before it is freed, with the dialog's result.
    std::function<void(QWidget *, int)> afterModal;
};

class CommandMenu : public QObject {
    Q_OBJECT
public:
    // Builds the whole menu into the main window's menu bar. Items carry their key as objectName
    // (a submenu both on its QMenu and its menu action), so findChild finds them. host is the
    // main window's MDI area; it must outlive the menu.
    CommandMenu(QMainWindow *mainWindow, MdiHost &host);

    // The item of a key: command, item, window action, separator or the action of a submenu.
    QAction *action(const QString &key) const;
    QMenu *menu(const QString &key) const;

    // Programmatic click, as the tiles and the home page's menu tree do; hidden items can be clicked.
    // False when the item does not exist or is disabled.
    bool click(const QString &key);

    // Whether a command can run: its form class is registered, or it needs no form.
    bool isAvailable(const QString &key) const;

    // Menu visibility by the account set's options; run once when the main window is first shown.
    void VersionPrc(const LoginState &state = Login());

    void setHooks(const QString &key, CommandHooks hooks);

    // The tab button "拆分窗体": tabbed view off, home page and dashboard closed.
    void splitWindows();
    // Enables the window actions while MDI forms exist.
    void updateWindowActions();

    MdiHost &host() const { return m_host; }

private:
    void build();
    void run(const MenuEntry &entry);
    void open(const MenuEntry &entry, const CommandHooks &hooks);
    void launch(const MenuEntry &entry);
    void closeHomeAndDashboard();
    void refreshAvailability(const QString &className);
    void setItemVisible(const char *key, bool visible);
    bool itemVisible(const char *key) const;

    QPointer<QMainWindow> m_mainWindow;
    MdiHost &m_host;
    QHash<QString, QPointer<QAction>> m_actions;
    QHash<QString, QPointer<QMenu>> m_menus;
    QHash<QString, CommandHooks> m_hooks;
};

// The item of a key on a main window whose menu was built by CommandMenu, or nullptr.
QAction *FindMenuItem(QWidget *mainWindow, const QString &key);

} // namespace tavro::core
