#pragma once

#include <QHash>
#include <QMdiArea>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>


namespace tavro::core {

// ---- creation contract of the back office's forms
//
// Every form opened by a command, a tile, the dashboard or a report drill-down is created here:
// it carries the component name of its class ("TfrmBuyOrder" -> "frmBuyOrder"), which IsFormOpen
// looks for; an MDI form lives in a subwindow of the main window, is shown on creation, frees
// itself when closed and is held in its class's single-instance slot; a modal form is shown
// through ShowModalForm and freed after it closes.

// What a form's constructor receives: from the registry, or from code that opens a dialog,
// editor or picker of its own (then only the parent).
struct FormCreateArgs {
    FormCreateArgs() = default;
    FormCreateArgs(QWidget *parentWidget) : parent(parentWidget) {}  // NOLINT: a parent reads as the arguments

    // The form's parent widget: none for forms the registry creates (MDI forms are hosted by the
    // main window, modal ones are top-level windows).
    QWidget *parent = nullptr;
    // The main window, or the report window of a drill-down. MDI forms are hosted in the main
    // window's MDI area whoever their owner is; the owner tells the form who opened it.
    QWidget *owner = nullptr;
    // The component name the form carries (the registry sets it again after creation).
    QString objectName;
    // The document a document form loads (a drill-down's row); empty opens an empty window.
    QString documentNo;
    // The custom report (its DataNo) a run-time report form runs.
    QString customReportNo;
    // A row condition (portable SQL, its values quoted) that narrows a list's reading or a
    // report's first query, with its caption for the report: a dashboard row, a drill-down.
    QString filterWhere;
    QString filterExplain;
    // The member-card list opened for the cards registered through WeChat.
    bool weChatCards = false;
};

// Creates one instance; the caller owns it. Errors (a failing query of the form's set-up) are
// raised as exceptions and reach the command's error handling.
using FormCreator = std::function<QWidget *(const FormCreateArgs &)>;

// Component name of a form class: the class name without its leading "T".
QString formComponentName(const QString &className);

// ---- MDI host: where MDI forms live. The main window implements it; MdiAreaHost serves any
// QMdiArea (tests, and the main window can delegate to it).

enum class WindowCommand { CloseActive, Cascade, TileHorizontally, TileVertically, MinimizeAll, ArrangeIcons };

class MdiHost {
public:
    virtual ~MdiHost() = default;
    // Owner of the forms the commands create and parent of modal dialogs.
    virtual QWidget *ownerWindow() const = 0;
    // Puts form into a new subwindow that is deleted when it closes, and shows it.
    virtual void addMdiForm(QWidget *form) = 0;
    // The open MDI form whose component name is name (exact comparison), or nullptr.
    virtual QWidget *findMdiForm(const QString &name) const = 0;
    // Normal window state, shown and in front.
    virtual void bringToFront(QWidget *form) = 0;
    virtual bool hasMdiForms() const = 0;
    // Tabbed MDI view on or off.
    virtual void setTabbedView(bool on) = 0;
    virtual void runWindowCommand(WindowCommand command) = 0;
};

class MdiAreaHost : public MdiHost {
public:
    // owner defaults to the area's window.
    explicit MdiAreaHost(QMdiArea *area, QWidget *owner = nullptr);

    QWidget *ownerWindow() const override;
    void addMdiForm(QWidget *form) override;
    QWidget *findMdiForm(const QString &name) const override;
    void bringToFront(QWidget *form) override;
    bool hasMdiForms() const override;
    void setTabbedView(bool on) override;
    void runWindowCommand(WindowCommand command) override;

    QMdiArea *area() const { return m_area; }

private:
    QPointer<QMdiArea> m_area;
    QPointer<QWidget> m_owner;
};

// Closes a form: through its MDI subwindow when it has one (so the frame goes with it), else the
// form itself. True when the form accepted closing. A closed MDI form gives up its component name
// at once, so IsFormOpen no longer finds it while it waits for deletion and a new instance can
// take the name.
bool CloseForm(QWidget *form);

// ---- modal forms: every modal form of the back office is shown through this one helper.
// Returns the dialog's result (QDialog::exec), 0 for other widgets.
using ModalRunner = std::function<int(QWidget *form)>;
int ShowModalForm(QWidget *form);
// Installs a runner (an empty one restores the default) and returns the previous one.
ModalRunner setModalRunner(ModalRunner runner);

// Installs a runner for its own lifetime (tests answer or inspect modal forms with it).
class ScopedModalRunner {
public:
    explicit ScopedModalRunner(ModalRunner runner) : m_previous(setModalRunner(std::move(runner))) {}
    ~ScopedModalRunner() { setModalRunner(std::move(m_previous)); }
    ScopedModalRunner(const ScopedModalRunner &) = delete;
    ScopedModalRunner &operator=(const ScopedModalRunner &) = delete;

private:
    ModalRunner m_previous;
};

// ---- the form registry: one map from form class name to its creator, used by the menu, the
// tiles, the dashboard and the drill-downs.
class FormRegistry : public QObject {
    Q_OBJECT
public:
    // Registers (or replaces) the creator of a form class.
    void registerForm(const QString &className, FormCreator creator);
    void unregisterForm(const QString &className);
    bool isRegistered(const QString &className) const;
    QStringList registeredForms() const;

    // The class's single-instance slot: the instance created last through the registry (also
    // after it closed: the slot is not cleared, only guarded against dangling).
    QWidget *slot(const QString &className) const;

    struct Opened {
        QWidget *form = nullptr;
        bool created = false;
    };
    // Single MDI window: when no form of the class's component name is open (IsFormOpen), creates
    // one in host; then brings the form to the front in the normal window state. Nothing happens
    // for an unregistered class. owner: the main window when null.
    // documentNo: the document a new document window loads (FormCreateArgs::documentNo).
    Opened openSingle(const QString &className, MdiHost &host, QWidget *owner = nullptr, const QString &documentNo = {});
    // The same, a new form given what the caller hands it; an open one comes forward as it is.
    Opened openSingle(const QString &className, MdiHost &host, QWidget *owner, const FormCreateArgs &given);
    // New MDI window every time; a second instance carries "<name>_1", "<name>_2", ...
    QWidget *openNew(const QString &className, MdiHost &host, QWidget *owner = nullptr, const QString &documentNo = {});
    // The same, the form given what the caller hands it (documentNo, customReportNo of given).
    QWidget *openNew(const QString &className, MdiHost &host, QWidget *owner, const FormCreateArgs &given);
    // Drill-down: closes an open instance found by its component name and creates the class anew,
    // showing documentNo. When the open instance refuses to close it stays in front and the answer
    // is null.
    QWidget *reopen(const QString &className, MdiHost &host, QWidget *owner = nullptr, const QString &documentNo = {});
    QWidget *reopen(const QString &className, MdiHost &host, QWidget *owner, const FormCreateArgs &given);
    // Modal dialog: creates the class with owner as parent, runs prepare, shows it through
    // ShowModalForm, runs finish with the result and frees it. False for an unregistered class.
    bool runModal(const QString &className, QWidget *owner, const std::function<void(QWidget *)> &prepare = {},
                  const std::function<void(QWidget *, int)> &finish = {});

    // Closes the open instance of a class (found in host, else its slot). True when none is open
    // or it closed. The form is told it makes way for a new window (showing nextDocumentNo when
    // given), so that a question before closing can name both.
    bool closeOpenForm(const QString &className, MdiHost &host, const QString &nextDocumentNo = {});

signals:
    // A class was registered or unregistered.
    void registrationChanged(const QString &className);

private:
    struct Entry {
        FormCreator creator;
        QPointer<QWidget> slot;
    };
    // Creates an instance named by the contract. The creator is a copy: a form's set-up may
    // register or replace classes.
    QWidget *create(FormCreator creator, const QString &className, QWidget *owner, const FormCreateArgs &given = {});
    QWidget *createMdi(const QString &className, MdiHost &host, QWidget *owner, const FormCreateArgs &given = {});
    QWidget *findOpen(const QString &className, MdiHost &host) const;

    QHash<QString, Entry> m_entries;
};

// The program's one registry.
FormRegistry &formRegistry();

// Registers a form class whose constructor takes the creation arguments.
template <class Form> void registerFormClass(FormRegistry &registry, const QString &className)
{
    registry.registerForm(className, [](const FormCreateArgs &args) -> QWidget * { return new Form(args); });
}

} // namespace tavro::core
