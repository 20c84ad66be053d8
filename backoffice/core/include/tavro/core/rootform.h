#pragma once

#include "tavro/core/formregistry.h"
#include "tavro/report/engine.h"

#include "tavro/platform/dataset.h"

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QAction;
class QActionGroup;
class QKeyEvent;
class QLineEdit;
class QMenu;

namespace tavro {
class Connection;
}

namespace tavro {
class DataGrid;
}

namespace tavro::core {

// ---- routines every form uses

// The opening of a module in the user log, through the procedure P_InsertUserLog (caption,
// module key, user, computer name). Errors reach the caller.
void WriteUserLog(const QString &caption, const QString &moduleNo, const QString &user);

// One XTUserLog row of a module (server time, computer name); every error is caught and shown as
// "日志写入错误，连接服务器失败或日志已满！". TfrmRoot::WriteModuleLog for forms that are no TfrmRoot
// (the main window).
void WriteModuleLog(const QString &moduleNo, const QString &user, const QString &text);

// Fills menu with the print templates (XTReport) of the module: one item per template named
// "Pm" + ReportNo and captioned ReportName, in ReportNo order, then a separator and the item
// "Designer" ("报表设计器"). The menu's previous items are deleted. Errors reach the caller.
void FillReportMenu(const QString &moduleNo, QMenu &menu);

// The Tag of a standard action: 1 when the rights gate granted it, 0 when not.
int ActionTag(const QAction *action);
void SetActionTag(QAction *action, int tag);

// Ends the program with exit code 100 (start-up failure, account dialog). The shared connection
// is rolled back and closed first, so that no half-done work is left open on the server.
void KillOwnProcess();
// What ends the process once the connection is closed (std::_Exit by default); tests replace it.
using ProcessTerminator = std::function<void(int exitCode)>;
ProcessTerminator setProcessTerminator(ProcessTerminator terminator);

// A print template chosen from the print menu, handed to the report engine.
struct PrintTemplate {
    int reportNo = 0;
    QString reportName;               // the report's title
    QByteArray report;                // the stored template
    bool preview = false;             // AccPrintPreview: preview instead of printing one copy
    QHash<QString, QString> variables;  // report variables ("操作员")
};

// An input with this property set to true acts on Enter itself (a scan box, a find box): the
// form does not turn its Enter into "next field".
inline constexpr char kHandlesEnterKey[] = "handlesEnterKey";
// Enter in box presses button (a find box and its 查找), instead of moving to the next field.
void PressOnEnter(QLineEdit *box, QAbstractButton *button);

// ---- the base form of the back office
//
// Every form derives from TfrmRoot. It takes its component name as its module key, applies the
// operator's rights to its standard actions each time it is shown (or closes itself when the
// operator may not use it), writes opening and closing to the user log, moves the focus with
// Enter and the arrow keys, closes on Esc, lays grids out from the module's column settings and
// offers the module's print templates. It is a QDialog so that any form can be run modally;
// embedded in an MDI subwindow it is a plain child widget.
//
// Showing, in this order: ApplyImeToControls(ImeName), ApplyUserRights, then either a queued
// close (no right: IniForm is not run, the module's data never loads) or IniForm, and the
// opening in the user log (not for the start-up forms).
class TfrmRoot : public QDialog {
    Q_OBJECT
public:
    // The one construction, by the form registry (the component name and the owner that opened
    // the form) or by code that opens a dialog of its own (a parent, or nothing).
    explicit TfrmRoot(const FormCreateArgs &args = {});
    ~TfrmRoot() override;

    // ---- module keys and table names (public properties of the str fields)
    // Component name of the form; a second instance ("frmX_1") keeps the key of its class.
    QString ModuleNo() const;
    QString ModuleCName() const { return strModuleCName; }
    void setModuleCName(const QString &v) { strModuleCName = v; }
    QString MDataSQL() const { return strMDataSQL; }
    void setMDataSQL(const QString &v) { strMDataSQL = v; }
    QString DDataSQL() const { return strDDataSQL; }
    void setDDataSQL(const QString &v) { strDDataSQL = v; }
    QString DCSDataSQL() const { return strDCSDataSQL; }
    void setDCSDataSQL(const QString &v) { strDCSDataSQL = v; }
    QString MTableName() const { return strMTableName; }
    void setMTableName(const QString &v) { strMTableName = v; }
    QString DTableName() const { return strDTableName; }
    void setDTableName(const QString &v) { strDTableName = v; }
    QString DCSTableName() const { return strDCSTableName; }
    void setDCSTableName(const QString &v) { strDCSTableName = v; }

    // Set by the rights gate when the operator may not use the module.
    bool OpNoViewRight = false;
    // True when the last focus move went upwards.
    bool UpKey = false;

    // The registered module whose rights this form follows when its own key has no XTModule
    // row (dialogs opened by a list or document form). Empty: the nearest form that contains or
    // opened this one.
    QString MainModuleNo;
    // The module whose rights the last gate applied; empty for administrators, exempt forms and
    // before the gate ran.
    QString RightsModuleNo() const { return m_rightsModule; }

    // Module keys exempt from the rights gate, and the start-up forms that write no user log.
    static const QStringList &GateExemptForms();
    static const QStringList &StartupForms();
    // The module key for a component name: a trailing "_<n>" of further instances removed.
    static QString moduleKeyOf(const QString &componentName);

    // ---- components
    QActionGroup *misAction = nullptr;
    QAction *bAdd = nullptr;
    QAction *bEdit = nullptr;
    QAction *bDeleteLine = nullptr;
    QAction *bDeleteOrder = nullptr;
    QAction *bSave = nullptr;
    QAction *bCancel = nullptr;
    QAction *bPrint = nullptr;
    QAction *bExport = nullptr;
    QAction *bExcel = nullptr;
    QAction *bRed = nullptr;
    QAction *bCheck = nullptr;
    QAction *bQuit = nullptr;
    QAction *bQuery = nullptr;
    QAction *bCopy = nullptr;
    QAction *bOtherA = nullptr;
    QAction *bOtherB = nullptr;
    QAction *bOtherC = nullptr;
    QAction *bOtherD = nullptr;
    QAction *bFirOrder = nullptr;
    QAction *bLastOrder = nullptr;
    QAction *bPreOrder = nullptr;
    QAction *bNextOrder = nullptr;
    QAction *bUnCheck = nullptr;
    QMenu *suiDetailMenu = nullptr;   // line menu of descendants
    QMenu *suiPrintMenu = nullptr;    // print templates of the module
    Dataset dtsQuery;                 // condition rows of the query-condition dialog

    // The eight actions the gate manages, and the one a right name (XTSysRight.AsRightName)
    // enables; nullptr for names the gate leaves to the forms.
    QList<QAction *> ManagedActions() const;
    QAction *managedAction(const QString &rightName) const;

    // ---- virtual operations, in slot order
    // Colours the titles and fixed area of every data grid of the form that has a dataset.
    virtual void ColorGridHeaders();
    // Lays the grid's columns out from the module's column settings; without settings the grid
    // is left as it is.
    virtual void initDbGrid(DataGrid *grid, const QString &dataSql);
    // Fills suiPrintMenu with the module's templates; every item runs PrintMenuClick. Items are
    // enabled only while the operator may print.
    virtual void BuildPrintMenu();
    // "操作员" := the operator's name as a quoted report string.
    virtual void SetReportOperatorVariable(QHash<QString, QString> &variables);
    // False; descendants answer true when their data may be printed.
    virtual bool CanPrint();
    // Prints with the chosen template or opens the template designer; nothing unless CanPrint()
    // and the operator may print.
    virtual void PrintMenuClick(QAction *item);
    // The rights gate.
    virtual void ApplyUserRights();
    // Empty; descendants set up their module here.
    virtual void IniForm();

    // ---- other operations
    void UpdateSuiStye() {}
    // One XTUserLog row (server time, computer name, this module); every error is caught and
    // shown as "日志写入错误，连接服务器失败或日志已满！".
    void WriteModuleLog(const QString &user, const QString &text);
    // Runs deleteRows in a transaction on the shared connection and writes logText to the user
    // log only when it succeeded: a failed delete leaves no "deleted" line. False (error text in
    // *error) when the delete failed and was rolled back.
    bool DeleteAndLog(const QString &logText, const std::function<void(Connection &)> &deleteRows, QString *error = nullptr);
    // Administrators only (else "对不起，只有系统管理员才拥有这个权限！"): writes the grid's column
    // order and widths back into the module's column settings.
    void SaveGridLayout(DataGrid *grid, const QString &dataSql);
    // Empties every input control of the form: edits, memos, date and number editors lose their
    // text, combo and list boxes their items, other lists their selection.
    void ClearInputControls();
    // Marks every edit-like control with the chosen input method (property "ImeName") and leaves
    // input methods enabled on it.
    void ApplyImeToControls(const QString &imeName);
    // Does nothing; run before a template is designed or printed.
    virtual void BeforeReportRun(PrintTemplate &report);
    // True when the logged-in operator holds the right on the module whose rights this form
    // follows (administrators always).
    bool HasRight(const QString &rightName) const;
    // The routine of the same name, visible inside forms.
    static bool HasRight(const QString &userNo, const QString &moduleNo, const QString &rightName);
    // Asks the form to close on the next turn of the event loop (through its MDI frame if any).
    void RequestClose();

    // ---- closing with unsaved work (退出, the window's close box or tab, the program's close)
    // The question closing asks before it drops what the form holds unsaved; empty when closing
    // loses nothing. Descendants that hold typed work answer it.
    virtual QString UnsavedQuestion() const;
    // Ends the open cell edit (its text counts) and asks the unsaved-work question, 否 preselected
    // so that a scanner's Enter keeps the work. True when the form may close; nothing is dropped
    // yet. beforeAsking runs only when there is a question (the main window brings the form
    // forward, so that the operator sees what he answers for).
    bool ConfirmClose(const std::function<void()> &beforeAsking = {});
    // The closing agreed by ConfirmClose: drops the unsaved work, and the form's next close goes
    // through without asking again.
    void AgreeToClose();

    // ---- reading the data again with unsaved work (a list's 查 询, 刷新, period and advanced query)
    // Ends the open cell edit and, where closing would ask (UnsavedQuestion), asks whether to read
    // again and so drop that work, 否 preselected: 否 keeps the form's data as it is. True when the
    // form may read again; the new reading is what drops the work.
    bool ConfirmReadAgain();

    static const QString NoRightMessage;

    // Set while the window is closed to make way for a new one of its kind (a kind kept in one
    // window, opened again from a list): a question before closing names what would open instead.
    // nextDocumentNo is the document the new window shows, empty when none is named.
    struct MakingWay {
        bool active = false;
        QString nextDocumentNo;
    };
    MakingWay makingWay;

    // A row condition and its caption for the form's next reading (a list) or query (a report),
    // from FormCreateArgs or from the opener of a report right before it queries; used once.
    // narrows: the condition narrows what the report's own boxes (its dates) select, rather than
    // standing in for them.
    void HandFilter(const QString &where, const QString &explain = {}, bool narrows = false);

protected:
    // Takes the handed row condition (and its caption, and whether it narrows the boxes): returns
    // it and forgets it.
    QString TakeHandedFilter(QString *explain = nullptr, bool *narrows = nullptr);
    // Opened for the cards registered through WeChat (FormCreateArgs::weChatCards).
    bool HandedWeChatCards() const { return m_weChatCards; }

    // Creation: module key from the component name, icon, MDataSQL defaulting to the key. Runs
    // once, before the first FormShow (the registry names the form after constructing it).
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormClose();
    virtual void FormActivate();
    // Drops the unsaved work once closing is agreed; nothing here.
    virtual void DropUnsavedWork();
    // Enter, Esc, Up and Down; true when the key was used.
    virtual bool FormKeyDown(QKeyEvent *event);

    // ---- printing through the report engine
    // The data the form's templates print, by name ("Master", "Detail", ...); none here.
    virtual std::vector<report::DataSource> PrintSources();
    // Renders the template over PrintSources() and previews or prints it.
    virtual void PrintReport(const PrintTemplate &report);
    // Opens the template manager for this module, bound to PrintSources(), modally.
    virtual void OpenReportDesigner();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Ending a dialog by a button closes the form as its close box does (the closing is logged).
    void done(int result) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QString strModuleNo;
    QString strModuleCName;
    QString strMDataSQL;
    QString strDDataSQL;
    QString strDCSDataSQL;
    QString strMTableName;
    QString strDTableName;
    QString strDCSTableName;

private:
    // Ends the open cell edit and, where the form holds unsaved work, asks asked (the unsaved-work
    // question when empty), 否 preselected; true when the work may go.
    bool askBeforeDroppingUnsaved(const QString &asked, const std::function<void()> &beforeAsking);
    void createComponents();
    void ensureCreated();
    void setManagedActions(bool granted);
    void refuse(const QString &message);
    QString resolveRightsModule() const;
    bool printAllowed() const;
    bool keepsArrowKey(QWidget *focus, bool up, Qt::KeyboardModifiers modifiers) const;
    // A key of the form's actions, a click on the form outside its grids, or its closing.
    bool startsAction(QObject *watched, QEvent *event) const;
    void moveFocus(QWidget *from, bool forward);

    QPointer<QWidget> m_owner;
    QString m_handedWhere, m_handedExplain;
    bool m_handedNarrows = false;
    bool m_weChatCards = false;
    QString m_rightsModule;
    bool m_created = false;
    bool m_showing = false;         // shown by itself and not hidden since
    bool m_rightsManaged = false;   // the gate decided the managed actions
    bool m_openLogged = false;      // shown since the last close
    bool m_closeRequested = false;
    bool m_closeAgreed = false;     // the unsaved work was already asked for and dropped
};

// ---- the skinned frame of a form (style, colours, title-bar buttons, border)
class TsuiForm : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool TitleBarVisible READ TitleBarVisible WRITE setTitleBarVisible)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE setBorderWidth)
public:
    explicit TsuiForm(QWidget *form);

    QString UIStyle = QStringLiteral("MacOS");
    QColor BorderColor;
    QColor Color;
    int MenuBarHeight = 22;
    bool RoundCorner = false;
    bool DrawAppIcon = false;
    bool ControlBox = true, CloseButton = true, MaximizeButton = true, MinimizeButton = true;
    bool UIStyleAutoUpdateSub = false;

    bool TitleBarVisible() const { return m_titleBar; }
    void setTitleBarVisible(bool on) { m_titleBar = on; }
    int BorderWidth() const { return lineWidth(); }
    void setBorderWidth(int width) { setLineWidth(width); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_titleBar = true;
};

// A skinned form: fixed minimum size, the skin frame suiForm1 filling it.
class TfrmRootSui : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootSui(const FormCreateArgs &args = {});

    TsuiForm *suiForm1 = nullptr;

protected:
    // Does nothing; descendants react to typed characters here.
    virtual void FormKeyPress(QKeyEvent *event);
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setUp();
};

// A skinned modal dialog, centred on the desktop, without maximise and minimise buttons.
class TfrmRootDialog : public TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmRootDialog(const FormCreateArgs &args = {});

protected:
    // The base show, then the border: 0 on Windows XP, 2 elsewhere.
    void FormShow() override;

private:
    void setUp();
};

// An MDI child of the main window; destroyed when closed, so the next command creates it anew.
class TfrmRootMDI : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootMDI(const FormCreateArgs &args = {});

    TsuiForm *suiForm1 = nullptr;
    QObject *suiBackAction = nullptr;   // glyphs of 22 x 22

    void GetIcon(const QString &) {}
    void GetIcon1(const QString &) {}

protected:
    // The base creation, then the skinned title bar only while the MDI area shows no tabs.
    void FormCreate() override;
    // The base closing, then the form frees itself.
    void FormClose() override;
    void IniForm() override;

private:
    void setUp();
};

} // namespace tavro::core
