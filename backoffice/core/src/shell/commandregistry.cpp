/*
 * Builds the main window's menu from the static command table and carries out what the operator
 * picks. A click reaches run, which resolves the entry that handles it and then calls an installed
 * hook, opens a form through the form registry, or starts an outside program. Menu state follows
 * three sources: form registrations and hooks enable commands, open MDI forms enable the window
 * actions, and the login state shows or hides items in VersionPrc. Outside programs go through one
 * replaceable shell runner, and launchers tell the operator when a target is absent or cannot be
 * started.
 */
#include "tavro/core/commandregistry.h"

#include "tavro/core/shellhint.h"
#include "tavro/core/dmfm.h"
#include "tavro/platform/dberror.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <utility>

namespace tavro::core {

// ---- lookups over the table

namespace {

// Built once on first use and kept for the whole run. It stores addresses of table entries, so
// menuEntries() has to return a table that neither moves nor changes. If two entries shared a key,
// the later one would win.
const QHash<QString, const MenuEntry *> &entryIndex()
{
    static const QHash<QString, const MenuEntry *> index = [] {
        QHash<QString, const MenuEntry *> h;
        for (const MenuEntry &e : menuEntries())
            h.insert(e.keyText(), &e);
        return h;
    }();
    return index;
}

} // namespace

const MenuEntry *findMenuEntry(const QString &key)
{
    return entryIndex().value(key, nullptr);
}

// Lets several menu items share one command: an entry with handlerOf is run as the entry it names.
// Only one step is followed, so the target must itself hold the mode and form class. A target not
// in the table falls back to the entry itself.
const MenuEntry &handlerEntry(const MenuEntry &entry)
{
    if (!entry.handlerOf)
        return entry;
    const MenuEntry *target = findMenuEntry(QLatin1String(entry.handlerOf));
    return target ? *target : entry;
}

// Climbs from the entry to the menu bar and prepends each parent, so the outermost menu comes
// first: a command in menu B inside menu A gives A, B. The key itself is not part of the path, and
// an unknown key gives an empty list.
QStringList menuPath(const QString &key)
{
    QStringList path;
    const MenuEntry *e = findMenuEntry(key);
    while (e && e->parent) {
        path.prepend(QString::fromLatin1(e->parent));
        e = findMenuEntry(QLatin1String(e->parent));
    }
    return path;
}

// Zero means "not set here", so the nearest ancestor with a number decides: 0 on the entry, 0 on
// its menu and 3 on the menu above gives 3. Without any number on the way up the result is 0.
int formSubsystem(const MenuEntry &entry)
{
    const MenuEntry *e = &entry;
    while (e && e->subsystem == 0 && e->parent)
        e = findMenuEntry(QLatin1String(e->parent));
    return e ? e->subsystem : 0;
}

QStringList commandKeys()
{
    QStringList keys;
    for (const MenuEntry &e : menuEntries())
        if (e.isCommand())
            keys << e.keyText();
    return keys;
}

// ---- outside programs

namespace {

bool runShellDefault(const ShellRequest &request)
{
    // Like the desktop shell, a target that cannot be started is left alone without a message;
    // the caller learns it from the result.
    const QUrl url(request.target);
    if (url.scheme().startsWith(QLatin1String("http")))
        return QDesktopServices::openUrl(url);
    const QFileInfo file(request.target);
    // The isFile test matters because directories usually carry the execute bit too; they must go
    // on to the desktop's file handler below instead of being started as a process.
    if (file.isFile() && file.isExecutable())
        return QProcess::startDetached(file.absoluteFilePath(), QProcess::splitCommand(request.parameters));
    if (file.exists())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
    // Last resort for a bare program name such as "kcalc", which is searched for in PATH.
    const QString program = QStandardPaths::findExecutable(request.target);
    return !program.isEmpty() && QProcess::startDetached(program, QProcess::splitCommand(request.parameters));
}

ShellRunner &currentShellRunner()
{
    static ShellRunner runner;
    return runner;
}

} // namespace

// Hands back the previous runner so that the caller can restore it later. Installing an empty
// runner brings back the default behaviour.
ShellRunner setShellRunner(ShellRunner runner)
{
    return std::exchange(currentShellRunner(), std::move(runner));
}

bool RunShell(const ShellRequest &request)
{
    const ShellRunner &runner = currentShellRunner();
    if (!runner)
        return runShellDefault(request);
    // An installed runner returns nothing, so the request counts as started and RunShellOrSay
    // shows no message.
    runner(request);
    return true;
}

bool RunShellOrSay(const ShellRequest &request, const QString &what)
{
    if (RunShell(request))
        return true;
    const QString &target = request.target;
    const bool web = target.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
    const bool page = web || target.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) || target.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive);
    // An address is shown as it is, since converting separators is meant for file paths only.
    const QString shown = web ? target : QDir::toNativeSeparators(target);
    if (page)
        ShowHintBox(QStringLiteral("没有可以打开%1的浏览器，请用浏览器打开%2：\n").arg(what, web ? QStringLiteral("网址") : QStringLiteral("文件")) + shown);
    else
        ShowHintBox(QStringLiteral("没有可以打开%1的程序，请用相应的程序打开文件：\n").arg(what) + shown);
    return false;
}

// The first candidate found in PATH wins. When none is installed the first name is returned
// anyway, so that launch has something to name in its "not found" message.
QString calculatorProgram()
{
    static const char *const candidates[] = {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"};
    for (const char *name : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString::fromLatin1(candidates[0]);
}

// ---- the menu on the main window

namespace {

// The support account's chat address; to be set to the company's account.
const char *const kSupportChatLink = "https://wpa.qq.com/msgrd?v=3&uin=0&site=qq&menu=yes";

const char *const kRemoteSupportQuestion =
    "是否启动工程师远程协助工具？\n"
    "1、远程协助工具可以让我公司的技术工程师通过网络远程为您解决软件使用中的技术问题；\n"
    "2、该工具安全可靠，不会查看或改动您电脑中的任何隐私资料；\n"
    "3、启动后请将工具上显示的ID和密码电话告知我公司技术工程师；\n"
    "4、点击[否]放弃远程协助，点击[是]接受远程协助。";

// Front-desk commands and till reports hidden with the front-desk menu, so that tiles mirroring
// them disappear too.
const char *const kFrontDeskItems[] = {
    "NQTShop", "NQTShopTem", "NQTEmployee", "NQTCahier", "NQTSysSet", "N69", "N164", "N169", "N170", "N167", "N166",
    "N56", "NQTCards", "NQTPointDoscount", "NQTCardADD", "N171", "NQTDayCollate", "NQTSaleOrder", "NQTCashierLog",
    "N52", "N115", "N259", "N260", "N263", "N262", "N274", "N265", "N266", "N268", "N269", "N271", "N272", "N273",
};

// VersionPrc hides these for every account set, whatever the command table says. Keys without a
// menu action are passed over.
const char *const kProductionItems[] = {
    "NSC", "NSCMaterail", "NSCMaterBack", "NSCMain", "NSCMpalnChange", "N9", "N12", "NSCMainPlanOrder", "MRP1", "MRP2",
    "NSCMRP", "NSCMacOrder", "NSCInStore", "NSCReport", "N286", "j1", "N3", "N291", "N292", "N285", "N288", "N289",
    "N294", "N295", "NCKTakeMaterial", "NSCTakeOrder", "NSCTakeReOrder", "N16", "N17", "N19", "N21",
};

// Commands that hand their list a row condition (and the WeChat mode) when they create it; a list
// already open comes forward as it is.
struct HandedPreset {
    // Compared with the handler entry's key, because run resolves handlerOf before open asks for
    // the preset.
    const char *key = nullptr;
    const char *filterWhere = nullptr;
    bool weChatCards;
};

const HandedPreset kPresets[] = {
    {"N170", "SendOperator='微信'", true},
    {"N166", "COALESCE(IsWXTake,0)=1", false},
};

// A command without a preset gets default arguments, which open the list unfiltered. For N166 the
// form receives the condition COALESCE(IsWXTake,0)=1 with weChatCards false.
FormCreateArgs handedBy(const MenuEntry &entry)
{
    FormCreateArgs given;
    for (const HandedPreset &p : kPresets)
        if (qstrcmp(p.key, entry.key) == 0) {
            // The conditions may hold Chinese text, as the one for N170 does, so they have to be
            // read as UTF-8 and not as Latin-1.
            given.filterWhere = QString::fromUtf8(p.filterWhere);
            given.weChatCards = p.weChatCards;
        }
    return given;
}

const char *const kHomePage = "TfrmGuidForm";
const char *const kDashboard = "TfrmMainDock";

} // namespace

// The menu becomes a child of the main window, which is how FindMenuItem finds it. The actions
// must exist before the two refresh calls, as these look them up by key. The host is held by
// reference and has to outlive the menu.
CommandMenu::CommandMenu(QMainWindow *mainWindow, MdiHost &host) : QObject(mainWindow), m_mainWindow(mainWindow), m_host(host)
{
    setObjectName(QStringLiteral("CommandMenu"));
    build();
    connect(&formRegistry(), &FormRegistry::registrationChanged, this, &CommandMenu::refreshAvailability);
    refreshAvailability(QString());
    updateWindowActions();
}

// Walks the table once from top to bottom. A menu must stand before its children, because the
// parent is looked up among the menus made so far. Anything other than a menu needs such a parent;
// only menus may sit directly on the bar.
void CommandMenu::build()
{
    QMenuBar *bar = m_mainWindow->menuBar();
    if (bar->objectName().isEmpty())
        bar->setObjectName(QStringLiteral("suiMainMenu1"));
    for (const MenuEntry &e : menuEntries()) {
        const QString key = e.keyText();
        QMenu *parent = e.parent ? m_menus.value(QString::fromLatin1(e.parent)) : nullptr;
        QAction *action = nullptr;
        switch (e.kind) {
        case MenuEntryKind::Menu: {
            QMenu *m = parent ? parent->addMenu(e.captionText()) : bar->addMenu(e.captionText());
            m->setObjectName(key);
            m_menus.insert(key, m);
            // The menu's own action is stored like that of any item, so whole submenus can be
            // found, shown and hidden by key.
            action = m->menuAction();
            break;
        }
        case MenuEntryKind::Separator:
            action = parent->addSeparator();
            break;
        case MenuEntryKind::Command:
            action = parent->addAction(e.captionText());
            // The table entry is captured by reference, which relies on the table staying in place
            // while the menu lives.
            connect(action, &QAction::triggered, this, [this, &e] { run(e); });
            break;
        case MenuEntryKind::WindowAction:
            action = parent->addAction(e.captionText());
            connect(action, &QAction::triggered, this, [this, &e] { m_host.runWindowCommand(e.windowCommand); });
            break;
        case MenuEntryKind::Item:
            action = parent->addAction(e.captionText());
            break;
        }
        action->setObjectName(key);
        action->setVisible(!e.hidden);
        if (e.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut)));
        m_actions.insert(key, action);
    }
    // Forms can also open and close without a menu command, so the window actions are brought up
    // to date each time their menu is about to show.
    if (QMenu *window = m_menus.value(QStringLiteral("NWindow")))
        connect(window, &QMenu::aboutToShow, this, &CommandMenu::updateWindowActions);
}

QAction *CommandMenu::action(const QString &key) const
{
    return m_actions.value(key).data();
}

QMenu *CommandMenu::menu(const QString &key) const
{
    return m_menus.value(key).data();
}

// Triggers a command from code as if it had been picked in the menu. False means that nothing was
// triggered: the key is unknown, its form is not registered, or a window action has no window to
// act on.
bool CommandMenu::click(const QString &key)
{
    QAction *a = action(key);
    const MenuEntry *e = findMenuEntry(key);
    if (!a || !e || !isAvailable(key))
        return false;
    if (e->kind == MenuEntryKind::WindowAction && !m_host.hasMdiForms())
        return false;
    a->trigger();
    return true;
}

// Menus, separators and window actions count as available as soon as they are in the table. A
// command is unavailable only when it depends on a form class that is not registered and no hook
// handler takes its place.
bool CommandMenu::isAvailable(const QString &key) const
{
    const MenuEntry *e = findMenuEntry(key);
    if (!e || e->kind != MenuEntryKind::Command)
        return e != nullptr;
    const MenuEntry &h = handlerEntry(*e);
    if (m_hooks.value(h.keyText()).handler || !h.formClass)
        return true;
    return formRegistry().isRegistered(h.formClassText());
}

// An empty class name refreshes every command; otherwise only those whose handler opens that
// class. The comparison uses the handler entry, so items that borrow a command change together
// with it.
void CommandMenu::refreshAvailability(const QString &className)
{
    for (const MenuEntry &e : menuEntries()) {
        if (!e.isCommand())
            continue;
        if (!className.isEmpty() && handlerEntry(e).formClassText() != className)
            continue;
        if (QAction *a = action(e.keyText()))
            a->setEnabled(isAvailable(e.keyText()));
    }
}

void CommandMenu::updateWindowActions()
{
    const bool any = m_host.hasMdiForms();
    for (const MenuEntry &e : menuEntries())
        if (e.kind == MenuEntryKind::WindowAction)
            if (QAction *a = action(e.keyText()))
                a->setEnabled(any);
}

// Replaces earlier hooks under this key. run looks them up under the handler entry's key, so for
// an item that borrows its command through handlerOf they belong under the target's key. All
// commands are refreshed because several may share the handler.
void CommandMenu::setHooks(const QString &key, CommandHooks hooks)
{
    m_hooks.insert(key, std::move(hooks));
    refreshAvailability(QString());
}

void CommandMenu::setItemVisible(const char *key, bool visible)
{
    if (QAction *a = action(QString::fromLatin1(key)))
        a->setVisible(visible);
}

bool CommandMenu::itemVisible(const char *key) const
{
    const QAction *a = action(QString::fromLatin1(key));
    return a && a->isVisible();
}

void CommandMenu::VersionPrc(const LoginState &state)
{
    // Every item starts as the command table has it: after a switch to another account set the
    // menu shows what that set offers, not what the previous one left hidden.
    for (const MenuEntry &e : menuEntries()) {
        if (e.kind == MenuEntryKind::Separator)
            continue;
        if (QAction *a = action(e.keyText()))
            a->setVisible(!e.hidden);
    }
    // From here on the account set overrides the table, so these calls must follow the reset
    // above. A true flag even shows an item that the table marks as hidden.
    setItemVisible("NFZOA", state.AccUseOA);
    setItemVisible("NSC", false);
    setItemVisible("NReportSC", false);
    setItemVisible("NCGroup", !state.AccHideColorSizeGroups);
    setItemVisible("NSGroup", !state.AccHideColorSizeGroups);
    setItemVisible("NQT", state.AccPosFlag);
    setItemVisible("NReportQT", state.AccPosFlag);
    // Only hides: with the front-desk menu visible, its items keep the visibility the table gave
    // them.
    if (!itemVisible("NQT"))
        for (const char *key : kFrontDeskItems)
            setItemVisible(key, false);
    for (const char *key : kProductionItems)
        setItemVisible(key, false);
    setItemVisible("NPinyin", state.OrganPinyinFlag != 0);
}

// A hook handler replaces the built-in action completely, and then neither the entry's mode nor
// its prepare hook is used. Afterwards the window actions are refreshed, since the command may
// have opened the first form or closed the last.
void CommandMenu::run(const MenuEntry &entry)
{
    const MenuEntry &h = handlerEntry(entry);
    // A copy: the handler may install other hooks.
    const CommandHooks hooks = m_hooks.value(h.keyText());
    // Closing the main window may take this menu with it.
    const QPointer<CommandMenu> self(this);
    try {
        if (hooks.handler) {
            hooks.handler();
            return;
        }
        switch (h.mode) {
        case CommandMode::SingleMdi:
        case CommandMode::NewMdi:
        case CommandMode::Modal:
            open(h, hooks);
            break;
        case CommandMode::Launcher:
            launch(h);
            break;
        case CommandMode::WindowMode:
            m_host.setTabbedView(true);
            closeHomeAndDashboard();
            break;
        case CommandMode::CloseMain:
            if (m_mainWindow)
                m_mainWindow->close();
            break;
        }
    } catch (const std::exception &error) {
        // A handler catches nothing itself: what its form raises while being created or shown
        // ends in the guard instead of escaping the event loop.
        ShowError(error);
    }
    if (self)
        updateWindowActions();
}

void CommandMenu::open(const MenuEntry &entry, const CommandHooks &hooks)
{
    FormRegistry &forms = formRegistry();
    const QString formClass = entry.formClassText();
    switch (entry.mode) {
    case CommandMode::Modal:
        forms.runModal(formClass, m_host.ownerWindow(), hooks.prepare, hooks.afterModal);
        return;
    case CommandMode::NewMdi:
        if (QWidget *form = forms.openNew(formClass, m_host); form && hooks.prepare)
            hooks.prepare(form);
        return;
    default:
        break;
    }
    // The prepare hook runs only for a newly created form. One that was already open just comes to
    // the front, keeping what the operator has entered or filtered.
    const FormRegistry::Opened opened = forms.openSingle(formClass, m_host, nullptr, handedBy(entry));
    if (opened.created && hooks.prepare)
        hooks.prepare(opened.form);
}

namespace {

// A launcher whose file or program is absent says so, naming it, instead of doing nothing.
bool launcherTargetPresent(const QString &target, const QString &what)
{
    // An absolute path has to exist on disk, while a bare name such as "kcalc" has to be found in
    // PATH.
    const bool found = QFileInfo(target).isAbsolute() ? QFileInfo::exists(target) : !QStandardPaths::findExecutable(target).isEmpty();
    if (!found)
        ShowHintBox(QStringLiteral("找不到%1：%2\n请确认程序安装完整。").arg(what, QDir::toNativeSeparators(target)));
    return found;
}

bool launchIfPresent(const QString &target, const QString &verb, const QString &what)
{
    // The presence check comes first and ends the matter when it fails, so the operator gets one
    // message and not a second one about a failed start.
    return launcherTargetPresent(target, what) && RunShellOrSay({target, verb, QString()}, what);
}

} // namespace

bool OpenHelpIndex()
{
    return launchIfPresent(programHome() + QStringLiteral("/Help/index.html"), QStringLiteral("open"), QStringLiteral("帮助说明文件"));
}

// Launchers are told apart by the handler entry's key. A key without a branch here does nothing,
// so a new launcher entry in the table also needs one.
void CommandMenu::launch(const MenuEntry &entry)
{
    const QString home = programHome();
    const QLatin1String key(entry.key);
    if (key == QLatin1String("N55")) {
        launchIfPresent(calculatorProgram(), QStringLiteral("open"), QStringLiteral("计算器程序"));
    } else if (key == QLatin1String("NHelpDocunment") || key == QLatin1String("N57")) {
        // What to read before and after installing is in the help pages the program ships.
        OpenHelpIndex();
    } else if (key == QLatin1String("QQ1")) {
        RunShellOrSay({QString::fromLatin1(kSupportChatLink), QStringLiteral("open"), QString()}, QStringLiteral("在线客服"));
    } else if (key == QLatin1String("N58")) {
        if (AskYesNo(QString::fromUtf8(kRemoteSupportQuestion), QStringLiteral("提示"), QMessageBox::Question))
            launchIfPresent(home + QStringLiteral("/tavroread/TeamViewer/TeamViewer.exe"), QString(), QStringLiteral("远程协助程序"));
    }
}

// A page that is not open is passed over, and one that refuses to close stays open, as the results
// are not used.
void CommandMenu::closeHomeAndDashboard()
{
    formRegistry().closeOpenForm(QString::fromLatin1(kHomePage), m_host);
    formRegistry().closeOpenForm(QString::fromLatin1(kDashboard), m_host);
}

// The counterpart of the WindowMode command, which turns the tabbed view on and closes the same
// two pages.
void CommandMenu::splitWindows()
{
    m_host.setTabbedView(false);
    closeHomeAndDashboard();
}

QAction *FindMenuItem(QWidget *mainWindow, const QString &key)
{
    if (!mainWindow)
        return nullptr;
    // CommandMenu is created as a direct child of the main window, so deeper levels need not be
    // searched.
    const CommandMenu *menu = mainWindow->findChild<CommandMenu *>(QString(), Qt::FindDirectChildrenOnly);
    return menu ? menu->action(key) : nullptr;
}

} // namespace tavro::core

#include "tavro/core/moc_commandregistry.cpp"
