#pragma once

// The till's window bases and on-screen key pads. Every till window derives from TfrmRoot: Enter
// and the arrow keys move between fields, Esc closes. Entry boxes open a key pad on double click,
// for touch screens.

#include "tavro/services/figures.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <optional>

namespace tavro::pos {

// ---- modal windows: every modal window of the till is shown through this one helper.
using ModalRunner = std::function<int(QDialog *form)>;
int ShowModal(QDialog *form);
ModalRunner setModalRunner(ModalRunner runner);
class ScopedModalRunner {
public:
    explicit ScopedModalRunner(ModalRunner runner) : m_previous(setModalRunner(std::move(runner))) {}
    ~ScopedModalRunner() { setModalRunner(std::move(m_previous)); }
    ScopedModalRunner(const ScopedModalRunner &) = delete;
    ScopedModalRunner &operator=(const ScopedModalRunner &) = delete;
private:
    ModalRunner m_previous;
};

// Enter on either the main keyboard or the number block.
inline bool isEnter(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Routes the data layer's messages to the message boxes of the widgets library.
void installMessageBoxes();

// The size a window asks for, made smaller where the till's screen has not that room: its free
// area less a window frame, so a dialog of the till fits a screen of 800 x 600 with its title bar.
QSize FitOnScreen(int width, int height);

// ---- a lost server
// The server connection opened again with its own settings and a 15-second timeout. A set
// under another program's restore, or replaced by one since the login, is not entered: the
// connection is closed and UserError carries the message for the cashier (ServerSetRefusal).
bool ReconnectServer();
// A failure while the till works connected and the server no longer answers: one reconnection,
// else "网络故障！系统自动切换到『断网销售』模式。" and the offline mode. Where the set is under a restore
// or was replaced (the reconnection's refusal, or the server answering with such a set), the
// cashier is told that instead, and the till goes offline too. True when it was such a loss (the
// till connected again or offline now); false when the server answers for the set as logged in
// to, or the till is offline. nothingDone: the words of a write that kept nothing (WriteRefused),
// told first.
bool RecoverLostServer(const std::function<bool()> &reconnect, const QString &nothingDone = {});
// A read where the till works: when it fails on a lost server, RecoverLostServer and the read once
// more where the till works then; any other failure is shown. False when it did not go through.
bool RunOnWorkConnection(const std::function<void()> &read);
// A write to the server outside the sale screen (the handover's upload): when it fails on a lost
// server or a set a restore has taken, RecoverLostServer, and once more only where the till is
// connected again; what it could not send stays in the till's file. Any other failure is shown.
bool RunServerWrite(const std::function<void()> &write);
// The logged-in cashier's right, read through RunOnWorkConnection: an unanswered read is no
// answer (nullopt), never a missing right.
std::optional<bool> ReadCashierRight(int rightId);
// True when the cashier holds the right; refusal is shown only when the right was read and is not
// held.
bool CashierMay(int rightId, const QString &refusal);

// Loads SysFile/<name>.jpg into the label; a missing or unreadable file leaves it as it was.
bool LoadSysFilePhoto(QLabel *panel, const QString &name);

// The modal form the cashier's keys go to now: a form shown within its owner's window while it is
// up, else the application's modal window.
QWidget *ActiveModalForm();

// Base of every till window: the keyboard habits of the till and the skin (a style sheet from
// SysFile/Themes/<name>.qss when the file is there).
class TfrmRoot : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRoot(QWidget *parent = nullptr);
    // From now on the form is shown modally within its parent's window, over it, with its title
    // drawn at its top, instead of as a window of its own: a window manager has no new window to
    // frame, so it is on the screen at once and the window's keyboard never leaves the server's
    // window that has it. While it is up, the rest of the program takes no keys or clicks.
    void showWithinParent();
    bool shownWithinParent() const { return m_within != nullptr; }
    // True when w belongs to such a form (its keys are the form's, not its parent window's).
    static bool inFormWithinWindow(const QWidget *w);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    // Esc closes through the close event, so a window's close check sees it.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    // Entry boxes whose double click opens the key pad.
    void padOnDoubleClick(std::initializer_list<QLineEdit *> edits);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_closing = false;
    QLabel *m_caption = nullptr;   // the title of a form shown within its parent's window
    QObject *m_within = nullptr;   // its modality and placement there
};

// Full-screen windows: the main window, the sale screen, the second screen.
class TfrmRootFullSreen : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootFullSreen(QWidget *parent = nullptr);
};

class TfrmRootSui : public TfrmRoot {
    Q_OBJECT
public:
    using TfrmRoot::TfrmRoot;
};

class TfrmRootDialog : public TfrmRootSui {
    Q_OBJECT
public:
    using TfrmRootSui::TfrmRootSui;
};

// The key pad of an entry box ("按键输入").
class TfrmScreenEdit : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmScreenEdit(QWidget *parent = nullptr);
    QString strEditVal;
    QLineEdit *suiEdit = nullptr;
    QTabWidget *pages = nullptr;
    bool CapsOn = false;
    // Presses the key captioned text (tests and the buttons).
    void pressKey(const QString &text);
    QPushButton *key(const QString &caption) const;

private:
    void setCase();
    QList<QPushButton *> m_letters;
};

// Opens the key pad for edit and puts the confirmed text into it (empty when closed unconfirmed).
void ShowScreenEdit(QLineEdit *edit);

// A prompt with on-screen keys: intDataType 1 integer, 3 decimal number, 2 any text with the
// letter page, else any text. A number is checked at confirming, as typed, against the figure
// range and figureRange; the refusal names the box by its label. fltResult and fltResult2 hold
// the confirmed numbers (a blank second box is 0).
class TfrmRootInput : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmRootInput(QWidget *parent = nullptr);
    int intDataType = 0;
    services::FigureRange figureRange;
    QString strResult, strResult2;
    double fltResult = 0, fltResult2 = 0;
    bool blnSave = false;
    bool CapsOn = false;
    QLabel *lblMsg = nullptr, *lblMsg2 = nullptr;
    QLineEdit *suiEdtInput = nullptr, *suiEdtInput2 = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnBack = nullptr;
    QTabWidget *pages = nullptr;
    void pressKey(const QString &text);
    virtual void confirm();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool validate();

private:
    void setCase();
    QList<QPushButton *> m_letters;
};

class TfrmMemoInPut : public TfrmRootInput {
    Q_OBJECT
public:
    explicit TfrmMemoInPut(QWidget *parent = nullptr);
    void confirm() override;
};

// Screen lock: the password typed twice at locking is the only way out of the unlock dialog.
QString &strLockPassword();

class TfrmLockScreen : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmLockScreen(QWidget *parent = nullptr);
    QLineEdit *edtPassword = nullptr, *edtConfirm = nullptr;
    QPushButton *btnOK = nullptr;
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

class TfrmOpenLock : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmOpenLock(QWidget *parent = nullptr);
    QLineEdit *edtPassword = nullptr;
    QPushButton *btnOK = nullptr;
    void confirm();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

} // namespace tavro::pos
