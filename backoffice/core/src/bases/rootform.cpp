#include "tavro/core/rootform.h"

#include <utility>
#include "tavro/core/printing.h"
#include "tavro/core/recovery.h"
#include "tavro/core/reportdesign.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/gridlayout.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/connection.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QShowEvent>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

namespace tavro::core {

namespace {

// The standard actions in their order: name, caption (empty: the name), glyph index.
struct ActionSpec {
    QAction *TfrmRoot::*member;
    const char *name = nullptr;
    const char *caption = nullptr;
    int glyph;
};

const ActionSpec kActions[] = {
    {&TfrmRoot::bAdd, "bAdd", nullptr, 1},
    {&TfrmRoot::bEdit, "bEdit", nullptr, 7},
    {&TfrmRoot::bDeleteLine, "bDeleteLine", nullptr, 6},
    {&TfrmRoot::bDeleteOrder, "bDeleteOrder", nullptr, 5},
    {&TfrmRoot::bSave, "bSave", nullptr, 17},
    {&TfrmRoot::bCancel, "bCancel", nullptr, 2},
    {&TfrmRoot::bPrint, "bPrint", nullptr, 23},
    {&TfrmRoot::bExport, "bExport", nullptr, 18},
    {&TfrmRoot::bExcel, "bExcel", nullptr, 8},
    {&TfrmRoot::bRed, "bRed", nullptr, 24},
    {&TfrmRoot::bCheck, "bCheck", nullptr, 19},
    {&TfrmRoot::bQuit, "bQuit", nullptr, 16},
    {&TfrmRoot::bQuery, "bQuery", nullptr, 13},
    {&TfrmRoot::bCopy, "bCopy", nullptr, 21},
    {&TfrmRoot::bOtherA, "bOtherA", "", 4},
    {&TfrmRoot::bOtherB, "bOtherB", nullptr, 3},
    {&TfrmRoot::bOtherC, "bOtherC", nullptr, 2},
    {&TfrmRoot::bOtherD, "bOtherD", nullptr, 1},
    {&TfrmRoot::bFirOrder, "bFirOrder", "第一单", -1},
    {&TfrmRoot::bLastOrder, "bLastOrder", "最后单", -1},
    {&TfrmRoot::bPreOrder, "bPreOrder", "上一单", 11},
    {&TfrmRoot::bNextOrder, "bNextOrder", "下一单", 10},
    {&TfrmRoot::bUnCheck, "bUnCheck", "反审核", 25},
};

// Right names (XTSysRight.AsRightName) of the eight managed actions.
struct ManagedSpec {
    const char *rightName = nullptr;
    QAction *TfrmRoot::*member;
};

const ManagedSpec kManaged[] = {
    {"bAdd", &TfrmRoot::bAdd},     {"bEdit", &TfrmRoot::bEdit},   {"bDelete", &TfrmRoot::bDeleteOrder},
    {"bPrint", &TfrmRoot::bPrint}, {"bExcel", &TfrmRoot::bExcel}, {"bCheck", &TfrmRoot::bCheck},
    {"bRed", &TfrmRoot::bRed},     {"bUnCheck", &TfrmRoot::bUnCheck},
};

// Title and fixed-area colour of data grids ($C47339 in the designer's BGR notation).
const char *const kGridHeaderStyle =
    "QHeaderView::section { background-color: rgb(57, 115, 196); }"
    "QTableCornerButton::section { background-color: rgb(57, 115, 196); }";

// The innermost form of a widget, within its window.
TfrmRoot *formOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *form = qobject_cast<TfrmRoot *>(p))
            return form;
        if (p->isWindow())
            return nullptr;
    }
    return nullptr;
}

// The innermost form an object belongs to by ownership (an action, a shortcut, a menu).
TfrmRoot *ownerFormOf(QObject *o)
{
    for (QObject *p = o; p; p = p->parent())
        if (auto *form = qobject_cast<TfrmRoot *>(p))
            return form;
    return nullptr;
}

// A widget of a grid or list (its cells, editors, titles): the view ends its own edits there.
bool insideItemView(const QWidget *w, const QWidget *form)
{
    for (const QWidget *p = w; p && p != form; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

// The keys forms run actions by (F5 "确定", F6 ...); F2 is the grid's own key to edit a cell.
bool isActionKey(int key)
{
    return key == Qt::Key_F1 || (key >= Qt::Key_F3 && key <= Qt::Key_F35);
}

template <class T> T *enclosing(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *found = qobject_cast<T *>(p))
            return found;
        if (p->isWindow() || qobject_cast<TfrmRoot *>(p))
            return nullptr;
    }
    return nullptr;
}

bool isMemo(const QWidget *w)
{
    return qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

bool isEditLike(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || isMemo(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QListView *>(w);
}

// A form's enabled command comes before the box holding the keyboard when both want a key with
// Ctrl or Alt (a box selects its text on Ctrl+A and, on this desktop, goes to its end on Ctrl+E,
// which would swallow 新增 and 修改); a disabled command leaves the key to the box. Plain keys
// (Delete) stay the box's while something is typed there.
class CommandKeysFirst : public QObject {
public:
    static void install()
    {
        static const bool installed = [] {
            qApp->installEventFilter(new CommandKeysFirst(qApp));
            return true;
        }();
        Q_UNUSED(installed);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        TfrmRoot *form = nullptr;
        for (QWidget *w = static_cast<QWidget *>(watched); w && !form; w = w->parentWidget())
            form = qobject_cast<TfrmRoot *>(w);
        if (!form)
            return false;
        const QKeySequence typed(key->keyCombination());
        for (const QAction *a : form->findChildren<QAction *>())
            if (a->isEnabled() && a->isVisible() && a->shortcuts().contains(typed)) {
                event->ignore();  // not overridden: the command's shortcut goes ahead
                return true;
            }
        return false;
    }

private:
    using QObject::QObject;
};

} // namespace

const QString TfrmRoot::NoRightMessage = QStringLiteral("对不起！您没有权限使用该功能，请与系统管理员联系!");

TfrmRoot::TfrmRoot(const FormCreateArgs &args)
    : QDialog(args.parent)
    , m_owner(args.owner)
    , m_handedWhere(args.filterWhere)
    , m_handedExplain(args.filterExplain)
    , m_weChatCards(args.weChatCards)
{
    setObjectName(args.objectName);
    CommandKeysFirst::install();
    createComponents();
}

void TfrmRoot::HandFilter(const QString &where, const QString &explain, bool narrows)
{
    m_handedWhere = where;
    m_handedExplain = explain;
    m_handedNarrows = narrows;
}

QString TfrmRoot::TakeHandedFilter(QString *explain, bool *narrows)
{
    if (explain)
        *explain = std::exchange(m_handedExplain, QString());
    else
        m_handedExplain.clear();
    const bool narrowing = std::exchange(m_handedNarrows, false);
    if (narrows)
        *narrows = narrowing;
    return std::exchange(m_handedWhere, QString());
}

TfrmRoot::~TfrmRoot()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void TfrmRoot::createComponents()
{
    misAction = new QActionGroup(this);
    misAction->setObjectName(QStringLiteral("misAction"));
    misAction->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (const ActionSpec &def : kActions) {
        const QString name = QString::fromLatin1(def.name);
        auto *action = new QAction(def.caption ? QString::fromUtf8(def.caption) : name, misAction);
        action->setObjectName(name);
        action->setProperty("ImageIndex", def.glyph);
        SetActionTag(action, 0);
        addAction(action);
        this->*def.member = action;
    }
    suiDetailMenu = new QMenu(this);
    suiDetailMenu->setObjectName(QStringLiteral("suiDetailMenu"));
    suiPrintMenu = new QMenu(this);
    suiPrintMenu->setObjectName(QStringLiteral("suiPrintMenu"));
    // The form sees the keys before its controls.
    qApp->installEventFilter(this);
}

QString TfrmRoot::moduleKeyOf(const QString &componentName)
{
    static const QRegularExpression instanceSuffix(QStringLiteral("^(.+)_\\d+$"));
    const QRegularExpressionMatch m = instanceSuffix.match(componentName);
    return m.hasMatch() ? m.captured(1) : componentName;
}

QString TfrmRoot::ModuleNo() const
{
    if (m_created)
        return strModuleNo;
    if (!objectName().isEmpty())
        return moduleKeyOf(objectName());
    QString cls = QString::fromLatin1(metaObject()->className());
    cls = cls.mid(cls.lastIndexOf(QLatin1Char(':')) + 1);
    return formComponentName(cls);
}

const QStringList &TfrmRoot::StartupForms()
{
    static const QStringList forms{QStringLiteral("frmCreateAccount"), QStringLiteral("frmSplash"), QStringLiteral("frmUseAccount"),
                                   QStringLiteral("frmMain"), QStringLiteral("frmGuidForm")};
    return forms;
}

const QStringList &TfrmRoot::GateExemptForms()
{
    // The dashboard opens for every operator; its panels check their own rights.
    static const QStringList forms = StartupForms() + QStringList{QStringLiteral("frmOpertorLogin"), QStringLiteral("frmMainDock")};
    return forms;
}

QList<QAction *> TfrmRoot::ManagedActions() const
{
    QList<QAction *> actions;
    for (const ManagedSpec &m : kManaged)
        actions << this->*m.member;
    return actions;
}

QAction *TfrmRoot::managedAction(const QString &rightName) const
{
    for (const ManagedSpec &m : kManaged) {
        if (rightName == QLatin1String(m.rightName))
            return this->*m.member;
    }
    return nullptr;
}

// ---- creation and showing

void TfrmRoot::ensureCreated()
{
    if (m_created)
        return;
    FormCreate();
    m_created = true;
}

void TfrmRoot::FormCreate()
{
    strModuleNo = ModuleNo();
    if (objectName().isEmpty())
        setObjectName(strModuleNo);
    setWindowIcon(QApplication::windowIcon());
    // A descendant may have named its main query already.
    if (strMDataSQL.isEmpty())
        strMDataSQL = strModuleNo;
}

void TfrmRoot::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the form's own showing counts, not a frame or window around it coming back (an MDI
    // frame restored, a tab brought forward).
    if (event->spontaneous() || m_showing)
        return;
    m_showing = true;
    ensureCreated();
    m_closeRequested = false;
    m_closeAgreed = false;
    m_openLogged = true;
    FormShow();
}

void TfrmRoot::FormShow()
{
    ApplyImeToControls(Login().ImeName);
    if (!RunGuarded([this] { ApplyUserRights(); })) {
        // The rights could not be read: the form stays shut rather than open to everybody.
        OpNoViewRight = true;
        setManagedActions(false);
        RequestClose();
        return;
    }
    if (OpNoViewRight) {
        // Nothing of the module is loaded for an operator without the view right.
        RequestClose();
    } else if (!RunGuarded([this] { IniForm(); })) {
        return;
    }
    if (!StartupForms().contains(strModuleNo))
        RunGuarded([this] { WriteUserLog(windowTitle(), strModuleNo, Login().CurrentUserName); });
}

void TfrmRoot::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous() && isHidden())
        m_showing = false;
}

void TfrmRoot::closeEvent(QCloseEvent *event)
{
    if (!std::exchange(m_closeAgreed, false)) {
        if (!ConfirmClose()) {
            event->ignore();
            return;
        }
        DropUnsavedWork();
    }
    QDialog::closeEvent(event);
    if (event->isAccepted())
        FormClose();
}

void TfrmRoot::done(int result)
{
    QDialog::done(result);
    FormClose();
}

void TfrmRoot::FormClose()
{
    if (!m_openLogged)
        return;
    m_openLogged = false;
    if (StartupForms().contains(strModuleNo) || OpNoViewRight)
        return;
    if (strModuleCName.isEmpty())
        strModuleCName = windowTitle();
    WriteModuleLog(Login().CurrentUserName, QStringLiteral(" 退出") + strModuleCName + QStringLiteral(" 模块"));
}

void TfrmRoot::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmRoot::FormActivate()
{
    update();
}

void TfrmRoot::RequestClose()
{
    if (m_closeRequested)
        return;
    m_closeRequested = true;
    // A close the form refuses (unsaved data kept) leaves it free to be asked again.
    QMetaObject::invokeMethod(this, [this] {
        m_closeRequested = false;
        CloseForm(this);
    }, Qt::QueuedConnection);
}

// ---- closing with unsaved work

QString TfrmRoot::UnsavedQuestion() const
{
    return {};
}

void TfrmRoot::DropUnsavedWork() {}

bool TfrmRoot::askBeforeDroppingUnsaved(const QString &asked, const std::function<void()> &beforeAsking)
{
    // A refused cell text keeps the form, as it stops every other action.
    if (!EndCellEdits(this))
        return false;
    // The rights gate's own closing has loaded nothing to lose.
    const QString unsaved = OpNoViewRight ? QString() : UnsavedQuestion();
    if (unsaved.isEmpty())
        return true;
    if (beforeAsking)
        beforeAsking();
    return AskBeforeLosing(asked.isEmpty() ? unsaved : asked, QStringLiteral("提示"), QMessageBox::Information);
}

bool TfrmRoot::ConfirmClose(const std::function<void()> &beforeAsking)
{
    return askBeforeDroppingUnsaved(QString(), beforeAsking);
}

void TfrmRoot::AgreeToClose()
{
    DropUnsavedWork();
    m_closeAgreed = true;
}

bool TfrmRoot::ConfirmReadAgain()
{
    // What closing would lose, a new reading loses too.
    return askBeforeDroppingUnsaved(QStringLiteral("数据没有保存，确实要重新查询吗？"), {});
}

// ---- rights gate

void TfrmRoot::setManagedActions(bool granted)
{
    for (QAction *a : ManagedActions()) {
        a->setEnabled(granted);
        SetActionTag(a, granted ? 1 : 0);
    }
}

void TfrmRoot::refuse(const QString &message)
{
    OpNoViewRight = true;
    ShowHintBox(message);
    RequestClose();
}

// A form whose key has no XTModule row has no rights of its own: it follows its main module,
// which is MainModuleNo when set, else the nearest form that contains or opened it (a dialog's
// caller, a drill-down's report), skipping the exempt start-up forms. No registered module
// found: nobody but an administrator may use it.
QString TfrmRoot::resolveRightsModule() const
{
    if (IsModuleRegistered(strModuleNo))
        return strModuleNo;
    if (!MainModuleNo.isEmpty() && IsModuleRegistered(MainModuleNo))
        return MainModuleNo;
    QList<const QWidget *> seen;
    const QWidget *w = parentWidget() ? parentWidget() : m_owner.data();
    while (w && !seen.contains(w)) {
        seen << w;
        if (auto *form = qobject_cast<const TfrmRoot *>(w)) {
            const QString key = form->ModuleNo();
            if (!form->m_rightsModule.isEmpty())
                return form->m_rightsModule;
            if (!GateExemptForms().contains(key) && IsModuleRegistered(key))
                return key;
            if (!w->parentWidget() && form->m_owner) {
                w = form->m_owner;
                continue;
            }
        }
        w = w->parentWidget();
    }
    return {};
}

void TfrmRoot::ApplyUserRights()
{
    OpNoViewRight = false;
    m_rightsModule.clear();
    m_rightsManaged = false;
    if (GateExemptForms().contains(strModuleNo))
        return;
    QString name;
    if (GetMainModuleName(strModuleNo, name))
        strModuleCName = name;
    const LoginState &login = Login();
    if (login.CurrentUserName.isEmpty())
        return;   // nobody logged in yet: only the start-up forms run then
    setManagedActions(false);
    m_rightsManaged = true;
    if (IsAdminByCode(login.CurrentUserCode)) {
        setManagedActions(true);
        return;
    }
    m_rightsModule = resolveRightsModule();
    if (m_rightsModule.isEmpty() || !HasViewRight(login.CurrentUserNo, m_rightsModule)) {
        refuse(NoRightMessage);
        return;
    }
    for (const QString &right : OperationRights(login.CurrentUserNo, m_rightsModule)) {
        if (QAction *a = managedAction(right)) {
            a->setEnabled(true);
            SetActionTag(a, 1);
        }
    }
}

bool TfrmRoot::HasRight(const QString &rightName) const
{
    const LoginState &login = Login();
    if (IsAdminByCode(login.CurrentUserCode))
        return true;
    const QString module = m_rightsModule.isEmpty() ? resolveRightsModule() : m_rightsModule;
    return !module.isEmpty() && core::HasRight(login.CurrentUserNo, module, rightName);
}

bool TfrmRoot::HasRight(const QString &userNo, const QString &moduleNo, const QString &rightName)
{
    return core::HasRight(userNo, moduleNo, rightName);
}

void TfrmRoot::IniForm() {}

// ---- grids

void TfrmRoot::ColorGridHeaders()
{
    for (DataGrid *grid : findChildren<DataGrid *>()) {
        if (!grid->dataset())
            continue;
        for (QTableView *view : {grid->view(), grid->frozenView()}) {
            if (view)
                view->setStyleSheet(QString::fromLatin1(kGridHeaderStyle));
        }
    }
}

void TfrmRoot::initDbGrid(DataGrid *grid, const QString &dataSql)
{
    // A module without column settings keeps the grid's own columns; the form still opens.
    if (grid)
        RunGuarded([&] { LoadGridColumns(*grid, dataSql); });
}

void TfrmRoot::SaveGridLayout(DataGrid *grid, const QString &dataSql)
{
    if (!IsAdminByCode(Login().CurrentUserCode)) {
        ShowHintBox(QStringLiteral("对不起，只有系统管理员才拥有这个权限！"));
        return;
    }
    if (grid)
        core::SaveGridLayout(*grid, dataSql);
}

// ---- print menu

bool TfrmRoot::printAllowed() const
{
    return !m_rightsManaged || ActionTag(bPrint) == 1;
}

void TfrmRoot::BuildPrintMenu()
{
    FillReportMenu(strModuleNo, *suiPrintMenu);
    const bool allowed = printAllowed();
    for (QAction *item : suiPrintMenu->actions()) {
        if (item->isSeparator())
            continue;
        item->setEnabled(allowed);
        connect(item, &QAction::triggered, this, [this, item] { RunGuarded([&] { PrintMenuClick(item); }); });
    }
}

void TfrmRoot::SetReportOperatorVariable(QHash<QString, QString> &variables)
{
    QString name = Login().CurrentUserName;
    variables.insert(QStringLiteral("操作员"), QLatin1Char('\'') + name.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''));
}

bool TfrmRoot::CanPrint()
{
    return false;
}

void TfrmRoot::PrintMenuClick(QAction *item)
{
    if (!item || !CanPrint() || !printAllowed())
        return;
    if (item->objectName() == QLatin1String("Designer")) {
        OpenReportDesigner();
        // The item that ran this belongs to the menu being rebuilt: rebuild after it returned.
        QMetaObject::invokeMethod(this, [this] { RunGuarded([this] { BuildPrintMenu(); }); }, Qt::QueuedConnection);
        return;
    }
    bool ok = false;
    const int reportNo = item->objectName().mid(2).toInt(&ok);
    if (!ok)
        return;
    const Dataset rows = DMFM().PADOConnetion1.query(
        QStringLiteral("SELECT ReportNo, ReportName, Report FROM XTReport WHERE ReportNo=?"), Params{reportNo});
    if (rows.isEmpty())
        return;
    PrintTemplate report;
    report.reportNo = reportNo;
    report.reportName = rows.text(QStringLiteral("ReportName"));
    report.report = rows.value(QStringLiteral("Report")).toByteArray();
    report.preview = Login().AccPrintPreview;
    SetReportOperatorVariable(report.variables);
    BeforeReportRun(report);
    PrintReport(report);
}

void TfrmRoot::BeforeReportRun(PrintTemplate &) {}

std::vector<report::DataSource> TfrmRoot::PrintSources()
{
    return {};
}

void TfrmRoot::PrintReport(const PrintTemplate &report)
{
    RunPrintTemplate(report, PrintSources(), this);
}

void TfrmRoot::OpenReportDesigner()
{
    TfrmReportDesign manager(this);
    manager.setPrintModule(strModuleNo);
    manager.printSources = PrintSources();
    SetReportOperatorVariable(manager.printVariables);
    ShowModalForm(&manager);
}

// ---- user log

void WriteModuleLog(const QString &moduleNo, const QString &user, const QString &text)
{
    try {
        Connection &conn = DMFM().PADOConnetion1;
        // Out of every set (its windows closing after another program's restore cut it off) the
        // program has no log to write to.
        if (conn.isOpen() && conn.currentDatabase().isEmpty())
            return;
        conn.guarded([&] { db::writeUserLog(conn, user, GetLocalComputerName(), text, moduleNo); });
    } catch (const std::exception &e) {
        if (!PassConnectionLoss(e))
            ShowErrorBox(QStringLiteral("日志写入错误，连接服务器失败或日志已满！"));
    } catch (...) {
        ShowErrorBox(QStringLiteral("日志写入错误，连接服务器失败或日志已满！"));
    }
}

void TfrmRoot::WriteModuleLog(const QString &user, const QString &text)
{
    core::WriteModuleLog(strModuleNo, user, text);
}

bool TfrmRoot::DeleteAndLog(const QString &logText, const std::function<void(Connection &)> &deleteRows, QString *error)
{
    Connection &conn = DMFM().PADOConnetion1;
    try {
        Transaction t(conn);
        deleteRows(conn);
        t.commit();
    } catch (const DbError &e) {
        // A lost connection is no refusal: it goes on to the one guard of the operation.
        if (IsConnectionLoss(e))
            throw;
        if (error)
            *error = e.text();
        return false;
    }
    WriteModuleLog(Login().CurrentUserName, logText);
    return true;
}

// ---- input controls

void TfrmRoot::ClearInputControls()
{
    for (QWidget *w : findChildren<QWidget *>()) {
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->clear();
        else if (auto *memo = qobject_cast<QTextEdit *>(w))
            memo->clear();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            plain->clear();
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            spin->clear();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->clear();
        else if (auto *list = qobject_cast<QListWidget *>(w))
            list->clear();
        else if (auto *lookup = qobject_cast<QListView *>(w); lookup && !enclosing<QComboBox>(w))
            lookup->clearSelection();
    }
}

void TfrmRoot::ApplyImeToControls(const QString &imeName)
{
    for (QWidget *w : findChildren<QWidget *>()) {
        if (!isEditLike(w))
            continue;
        w->setAttribute(Qt::WA_InputMethodEnabled, true);
        w->setProperty("ImeName", imeName);
    }
}

// ---- keys

bool TfrmRoot::startsAction(QObject *watched, QEvent *event) const
{
    switch (event->type()) {
    case QEvent::Shortcut:
        return ownerFormOf(watched) == this;
    case QEvent::MouseButtonPress: {
        // A button, a tool button, a check box, the form's panels: not the grids' own cells.
        auto *w = qobject_cast<QWidget *>(watched);
        return w && formOf(w) == this && !insideItemView(w, this);
    }
    case QEvent::Close:
        return watched == this;
    default:
        return false;
    }
}

bool TfrmRoot::eventFilter(QObject *watched, QEvent *event)
{
    // Whatever acts on the form's data (a toolbar key or button, a navigation key, closing) first
    // ends the open cell edit, so that the typed text counts; a refused text stops the action.
    if (startsAction(watched, event)) {
        if (!EndCellEdits(this)) {
            event->ignore();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress || QApplication::activePopupWidget())
        return QDialog::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    QWidget *focus = QApplication::focusWidget();
    // Once per key: at the control that has the focus (or the form without one), not again
    // while the key travels up to the parents.
    if (!w || w != (focus ? focus : this) || formOf(w) != this)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (isActionKey(key->key()) && !EndCellEdits(this))
        return true;
    return FormKeyDown(key);
}

bool TfrmRoot::keepsArrowKey(QWidget *focus, bool up, Qt::KeyboardModifiers modifiers) const
{
    if (focus->property("handlesArrowKeys").toBool() || isMemo(focus) || qobject_cast<QTreeView *>(focus))
        return true;
    if (auto *combo = enclosing<QComboBox>(focus))
        return combo->view()->isVisible() || (modifiers & Qt::AltModifier);
    if (DataGrid *grid = enclosing<DataGrid>(focus)) {
        const Dataset *ds = grid->dataset();
        return ds && (!up || ds->recNo() > 0);
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(focus)) {
        // String grids and list boxes keep the key until their first or last row.
        const int row = view->currentIndex().row();
        const int rows = view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
        return up ? row > 0 : row >= 0 && row < rows - 1;
    }
    return false;
}

void TfrmRoot::moveFocus(QWidget *from, bool forward)
{
    QWidget *start = from && isAncestorOf(from) ? from : this;
    QWidget *w = start;
    for (int guard = 0; guard < 100000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            return;
        if (w == this || !isAncestorOf(w) || !w->isEnabled() || !w->isVisible())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}

void PressOnEnter(QLineEdit *box, QAbstractButton *button)
{
    box->setProperty(kHandlesEnterKey, true);
    QObject::connect(box, &QLineEdit::returnPressed, button, &QAbstractButton::click);
}

bool TfrmRoot::FormKeyDown(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An input that acts on Enter (a scan box, a find box) keeps it.
        if (focus
            && (focus->property(kHandlesEnterKey).toBool() || enclosing<DataGrid>(focus) || isMemo(focus)
                || qobject_cast<QTreeView *>(focus)))
            return false;
        UpKey = false;
        moveFocus(focus, true);
        return true;
    case Qt::Key_Escape:
        CloseForm(this);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = event->key() == Qt::Key_Up;
        if (focus && keepsArrowKey(focus, up, event->modifiers()))
            return false;
        UpKey = up;
        moveFocus(focus, !up);
        return true;
    }
    default:
        return false;
    }
}

} // namespace tavro::core

#include "tavro/core/moc_rootform.cpp"
