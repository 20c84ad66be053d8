#include "tavro/pos/posforms.h"
#include "tavro/pos/serverwrite.h"

#include "tavro/pos/posdata.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/modal.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace tavro::pos {

using namespace tavro::formbuild;

namespace {

// The runner the till's tests installed, in the till's own terms.
ModalRunner &modalRunner()
{
    static ModalRunner r;
    return r;
}

const QStringList &letters()
{
    static const QStringList l = [] {
        QStringList out;
        for (char c = 'A'; c <= 'Z'; ++c)
            out << QString(QLatin1Char(c));
        return out;
    }();
    return l;
}

// Appends a key's text to an entry box, or removes the last character for "Del"; the caret goes
// to the end.
void typeInto(QLineEdit *edit, const QString &text)
{
    QString t = edit->text();
    if (text == QLatin1String("Del"))
        t.chop(1);
    else
        t += text;
    edit->setText(t);
    edit->setCursorPosition(int(t.size()));
}

// The case switch of the key pads' letter page.
const QString kCaseKey = QStringLiteral("切换");

// Keys a row of the letter page: seven keep the pad within an 800 x 600 screen.
constexpr int kLetterColumns = 7;

// A letter page and a digit page of keys; letters are kept for the case switch.
QTabWidget *keyPages(QWidget *parent, QList<QPushButton *> &letterKeys, const std::function<void(const QString &)> &press)
{
    auto *pages = named<QTabWidget>(parent, "pages");
    auto *letterPage = new QWidget;
    auto *lg = new QGridLayout(letterPage);
    int i = 0;
    for (const QString &l : letters()) {
        auto *b = new QPushButton(l.toLower(), letterPage);
        b->setObjectName(QStringLiteral("key_") + l);
        b->setFocusPolicy(Qt::NoFocus);
        QObject::connect(b, &QPushButton::clicked, parent, [press, l] { press(l); });
        letterKeys << b;
        lg->addWidget(b, i / kLetterColumns, i % kLetterColumns);
        ++i;
    }
    for (const QString &extra : {QStringLiteral("."), kCaseKey}) {
        auto *b = new QPushButton(extra, letterPage);
        b->setFocusPolicy(Qt::NoFocus);
        QObject::connect(b, &QPushButton::clicked, parent, [press, extra] { press(extra); });
        lg->addWidget(b, i / kLetterColumns, i % kLetterColumns);
        ++i;
    }
    auto *digitPage = new QWidget;
    auto *dg = new QGridLayout(digitPage);
    i = 0;
    for (const char *k : {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", ".", "10", "20", "50", "100"}) {
        const QString text = QLatin1String(k);
        auto *b = new QPushButton(text, digitPage);
        b->setObjectName(QStringLiteral("key_") + text);
        b->setFocusPolicy(Qt::NoFocus);
        QObject::connect(b, &QPushButton::clicked, parent, [press, text] { press(text); });
        dg->addWidget(b, i / 3, i % 3);
        ++i;
    }
    pages->addTab(letterPage, QStringLiteral("  字  母  "));
    pages->addTab(digitPage, QStringLiteral("  数  字  "));
    return pages;
}

void applyCase(const QList<QPushButton *> &keys, bool upper)
{
    for (QPushButton *b : keys)
        b->setText(upper ? b->text().toUpper() : b->text().toLower());
}

bool isInteger(const QString &text)
{
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok;
}

// A form shown modally within its parent's window: placed over the middle of the window when it
// shows; while it is up, keys and clicks for any other widget of the program are dropped and the
// window's keyboard stays with the form (unless a modal window has come over it, which Qt's own
// modality then guards), and when it goes, the control that had the keyboard before it has it again.
class WithinWindow : public QObject {
public:
    explicit WithinWindow(QWidget *form) : QObject(form), m_form(form) { form->installEventFilter(this); }
    static QList<QPointer<QWidget>> &shown()
    {
        static QList<QPointer<QWidget>> forms;
        return forms;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form) {
            if (event->type() == QEvent::Show)
                showing();
            else if (event->type() == QEvent::Hide)
                hiding();
            // What the form's own show step filled in (a figure, a line shown only then) comes
            // after its place was taken: it is placed again for what it holds now.
            else if (event->type() == QEvent::LayoutRequest && m_form->isVisible())
                place();
            return false;
        }
        if (event->type() == QEvent::FocusIn && !forTheForm(watched)) {
            // A click, or a control of the window taking the keyboard by itself: it goes back
            // to the form's own control, as to a modal window's.
            if (auto *w = qobject_cast<QWidget *>(watched); w && w->window() == m_form->window())
                takeKeyboardBack();
            return false;
        }
        return isInput(event) && !forTheForm(watched);
    }

private:
    static bool isInput(const QEvent *event)
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }
    // Input reaches windows (Qt's own routing), this form's widgets and the windows it owns, and
    // anything once a modal window is over the form. A shortcut of another widget never fires.
    bool forTheForm(QObject *receiver) const
    {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && !modal->isAncestorOf(m_form))
            return true;
        auto *w = qobject_cast<QWidget *>(receiver);
        if (!w)
            return receiver->isWindowType();
        for (; w; w = w->parentWidget())
            if (w == m_form)
                return true;
        return false;
    }
    void takeKeyboardBack()
    {
        if (QWidget *own = m_form->focusWidget(); own && own != m_form && own->isVisible())
            own->setFocus(Qt::OtherFocusReason);
        else
            m_form->setFocus(Qt::OtherFocusReason);
    }
    void showing()
    {
        QWidget *host = m_form->parentWidget();
        m_focusBefore = host->window()->focusWidget();
        place();
        m_form->raise();
        shown().removeAll(m_form);
        shown().append(m_form);
        qApp->installEventFilter(this);
    }
    // In the middle of the window, as large as the form needs within it.
    void place()
    {
        const QWidget *host = m_form->parentWidget();
        const QSize size = m_form->sizeHint().expandedTo(m_form->minimumSizeHint()).boundedTo(host->size());
        const QRect at(QPoint((host->width() - size.width()) / 2, (host->height() - size.height()) / 2), size);
        if (m_form->geometry() != at)
            m_form->setGeometry(at);
    }
    void hiding()
    {
        qApp->removeEventFilter(this);
        shown().removeAll(m_form);
        shown().removeAll(nullptr);
        // Before Qt moves the keyboard on to the next control of the window by itself.
        QWidget *back = m_focusBefore && m_focusBefore->isVisible() ? m_focusBefore.data() : m_form->parentWidget()->window();
        back->setFocus(Qt::OtherFocusReason);
    }

    QWidget *m_form = nullptr;
    QPointer<QWidget> m_focusBefore;
};

} // namespace

QWidget *ActiveModalForm()
{
    QWidget *modal = QApplication::activeModalWidget();
    QList<QPointer<QWidget>> &within = WithinWindow::shown();
    within.removeAll(nullptr);
    if (!within.isEmpty() && (!modal || modal->isAncestorOf(within.constLast())))
        return within.constLast();
    return modal;
}

// Shown through the widgets library's helper, which the back office uses as well; a runner of
// the till's takes its dialogs there.
int ShowModal(QDialog *form)
{
    return runModalForm(form);
}

ModalRunner setModalRunner(ModalRunner runner)
{
    ModalRunner previous = std::exchange(modalRunner(), std::move(runner));
    if (modalRunner())
        setModalFormRunner([](QWidget *form) { return modalRunner()(qobject_cast<QDialog *>(form)); });
    else
        setModalFormRunner({});
    return previous;
}

void installMessageBoxes()
{
    setMessageSink([](MessageKind kind, const QString &caption, const QString &text) {
        ShowMessageBox(text, caption, kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information);
    });
    // The splash window while the server connection opens: its text over a running bar.
    setConnectNotice([](bool opening, const QString &text) {
        static QPointer<QWidget> splash;
        delete splash;
        if (!opening)
            return;
        splash = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        splash->setObjectName(QStringLiteral("frmSplash"));
        splash->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(splash);
        layout->addWidget(named<QLabel>(splash, "lblMessage", text));
        auto *bar = named<QProgressBar>(splash, "pbWait");
        bar->setRange(0, 0);
        layout->addWidget(bar);
        splash->show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

// ---- a lost server

bool ReconnectServer()
{
    Connection &server = DMFM().conServer;
    ConnectParams params = server.params();
    server.close();
    params.connectTimeoutSec = 15;
    if (!server.tryOpen(params))
        return false;
    // Back into the set only where it is the one the till logged in to and no restore holds it.
    const QString refusal = ServerSetRefusal();
    if (refusal.isEmpty())
        return true;
    server.close();
    throw UserError(refusal);
}

bool RecoverLostServer(const std::function<bool()> &reconnect, const QString &nothingDone)
{
    if (!Till().blnNetMode)
        return false;
    QString refusal;
    if (DMFM().conServer.ping()) {
        // The server answers: the failure was the till's to show, unless a restore has the set.
        try {
            refusal = ServerSetRefusal(DMFM().conServer, nothingDone);
        } catch (const UserError &) {
        }
        if (refusal.isEmpty())
            return false;
        DMFM().conServer.close();
    } else {
        try {
            if (reconnect && reconnect())
                return true;
        } catch (const UserError &e) {
            refusal = e.text();
        }
        // A write that kept nothing says so before why.
        if (!nothingDone.isEmpty())
            refusal = nothingDone + QLatin1Char('\r') + (refusal.isEmpty() ? QStringLiteral("网络故障！系统自动切换到『断网销售』模式。") : refusal);
    }
    ShowMessageBox(refusal.isEmpty() ? QStringLiteral("网络故障！系统自动切换到『断网销售』模式。") : refusal, QStringLiteral("提示"),
                   QMessageBox::Information);
    RunGuarded([] { ToggleWorkMode(); });
    return true;
}

namespace {

bool runRecovering(const std::function<void()> &work, bool onlyConnected)
{
    try {
        work();
        return true;
    } catch (const std::exception &error) {
        if (!RecoverLostServer(ReconnectServer, NothingDoneOf(error))) {
            ShowError(error);
            return false;
        }
    }
    if (onlyConnected && !Till().blnNetMode)
        return false;
    return RunGuarded(work);
}

} // namespace

bool RunOnWorkConnection(const std::function<void()> &read)
{
    return runRecovering(read, false);
}

bool RunServerWrite(const std::function<void()> &write)
{
    return runRecovering(write, true);
}

std::optional<bool> ReadCashierRight(int rightId)
{
    bool allowed = false;
    if (!RunOnWorkConnection([&] { allowed = HasCashierRight(rightId); }))
        return std::nullopt;
    return allowed;
}

bool CashierMay(int rightId, const QString &refusal)
{
    const std::optional<bool> allowed = ReadCashierRight(rightId);
    if (allowed == false)
        ShowHintBox(refusal);
    return allowed.value_or(false);
}

QSize FitOnScreen(int width, int height)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {width, height};
    // Room for a window manager's frame and title bar.
    constexpr int kFrameWidth = 16, kFrameHeight = 40;
    const QSize room = screen->availableGeometry().size() - QSize(kFrameWidth, kFrameHeight);
    return QSize(width, height).boundedTo(room);
}

bool LoadSysFilePhoto(QLabel *panel, const QString &name)
{
    QPixmap p;
    if (p.load(tillHome() + QStringLiteral("/SysFile/") + name + QStringLiteral(".jpg")))
        panel->setPixmap(p);
    return true;
}

// ---- TfrmRoot

TfrmRoot::TfrmRoot(QWidget *parent)
    : QDialog(parent)
{
}

void TfrmRoot::showWithinParent()
{
    if (m_within || !parentWidget())
        return;
    setWindowFlags(Qt::Widget);
    setAutoFillBackground(true);
    m_caption = named<QLabel>(this, "lblCaption", windowTitle());
    m_caption->setAutoFillBackground(true);
    m_caption->setBackgroundRole(QPalette::Highlight);
    m_caption->setForegroundRole(QPalette::HighlightedText);
    m_caption->setMargin(4);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    if (auto *box = qobject_cast<QBoxLayout *>(layout())) {
        box->insertWidget(0, m_caption);
    } else if (QLayout *grid = layout()) {
        // Room above the form's own rows; the title takes it at each resize.
        QMargins m = grid->contentsMargins();
        m.setTop(m.top() + m_caption->sizeHint().height());
        grid->setContentsMargins(m);
    }
    m_within = new WithinWindow(this);
    hide();
}

bool TfrmRoot::inFormWithinWindow(const QWidget *w)
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (auto *form = qobject_cast<const TfrmRoot *>(w); form && form->shownWithinParent())
            return true;
    return false;
}

bool TfrmRoot::event(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange && m_caption)
        m_caption->setText(windowTitle());
    if (event->type() == QEvent::Resize && m_caption && !qobject_cast<QBoxLayout *>(layout()))
        m_caption->setGeometry(0, 0, width(), m_caption->sizeHint().height());
    return QDialog::event(event);
}

void TfrmRoot::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (!m_within)
        return;
    // Its edge, as a window's frame would set it off from the window under it.
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Shadow), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

bool TfrmRoot::focusNextPrevChild(bool next)
{
    if (!m_within)
        return QDialog::focusNextPrevChild(next);
    // Round this form's own controls, never on into the window it is shown in.
    QList<QWidget *> chain;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    if (chain.isEmpty())
        return false;
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : chain.size() - 1)) % chain.size();
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TfrmRoot::showEvent(QShowEvent *event)
{
    // The focused button is marked, so a cashier at the keyboard sees where Space goes; a theme
    // of the window comes after the mark and may restyle it.
    QString style = QStringLiteral("QPushButton:focus { color: palette(highlight); font-weight: bold; text-decoration: underline; }\n");
    QFile theme(tillHome() + QStringLiteral("/SysFile/Themes/") + objectName() + QStringLiteral(".qss"));
    if (theme.open(QIODevice::ReadOnly))
        style += QString::fromUtf8(theme.readAll());
    // Set again, a sheet restyles every control of the window: a window shown once more keeps it.
    if (styleSheet() != style)
        setStyleSheet(style);
    // Enter moves on from a button as from any field (Space presses it), and Tab leaves a list
    // for the next control instead of walking its cells.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    for (QAbstractItemView *v : findChildren<QAbstractItemView *>())
        v->setTabKeyNavigation(false);
    QDialog::showEvent(event);
}

void TfrmRoot::reject()
{
    if (m_closing)
        QDialog::reject();
    else
        close();
}

void TfrmRoot::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}

void TfrmRoot::keyPressEvent(QKeyEvent *event)
{
    QWidget *focus = focusWidget();
    const bool multiLine = qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QTextEdit *>(focus) || qobject_cast<QTreeView *>(focus);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (multiLine || qobject_cast<QAbstractItemView *>(focus))
            break;
        focusNextChild();
        event->accept();
        return;
    case Qt::Key_Escape:
        close();
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = event->key() == Qt::Key_Up;
        if (multiLine)
            break;
        if (auto *combo = qobject_cast<QComboBox *>(focus); combo && (combo->view()->isVisible() || event->modifiers() & Qt::AltModifier))
            break;
        if (auto *list = qobject_cast<QListWidget *>(focus)) {
            const int row = list->currentRow();
            if ((up && row > 0) || (!up && row < list->count() - 1))
                break;
        } else if (auto *view = qobject_cast<QAbstractItemView *>(focus)) {
            // A list keeps the arrows while it can move; at its first or last row they go on to
            // the control before or after it.
            const int row = view->currentIndex().row();
            const int rows = view->model() ? view->model()->rowCount() : 0;
            if ((up && row > 0) || (!up && row < rows - 1))
                break;
        }
        if (up)
            focusPreviousChild();
        else
            focusNextChild();
        event->accept();
        return;
    }
    default:
        break;
    }
    QDialog::keyPressEvent(event);
    // Within a window, a key the form leaves would go on to the window under it.
    if (m_within)
        event->accept();
}

void TfrmRoot::padOnDoubleClick(std::initializer_list<QLineEdit *> edits)
{
    for (QLineEdit *e : edits)
        e->installEventFilter(this);
}

bool TfrmRoot::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            ShowScreenEdit(edit);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TfrmRootFullSreen::TfrmRootFullSreen(QWidget *parent)
    : TfrmRoot(parent)
{
    // Maximised within what the window manager leaves free, so nothing (the status bar) falls
    // under its panels or off the screen.
    if (QScreen *s = QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

// ---- key pad

TfrmScreenEdit::TfrmScreenEdit(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmScreenEdit"));
    setWindowTitle(QStringLiteral("按键输入"));
    auto *layout = new QVBoxLayout(this);
    suiEdit = named<QLineEdit>(this, "suiEdit");
    layout->addWidget(suiEdit);
    pages = keyPages(this, m_letters, [this](const QString &k) { pressKey(k); });
    pages->setCurrentIndex(1);
    layout->addWidget(pages);
    auto *del = button(this, "btnDel", QStringLiteral("删除"), this, [this] { pressKey(QStringLiteral("Del")); });
    auto *ok = button(this, "btnOK", QStringLiteral("确定"), this, [this] {
        strEditVal = suiEdit->text();
        close();
    });
    auto *closeButton = button(this, "btnClose", QStringLiteral("关闭"), this, [this] { close(); });
    for (QPushButton *b : {del, ok, closeButton})
        b->setFocusPolicy(Qt::NoFocus);
    layout->addLayout(buttonRow({del, ok, closeButton}));
}

void TfrmScreenEdit::pressKey(const QString &text)
{
    if (text == kCaseKey) {
        CapsOn = !CapsOn;
        setCase();
        return;
    }
    if (text.size() == 1 && text.at(0).isLetter())
        typeInto(suiEdit, CapsOn ? text.toUpper() : text.toLower());
    else
        typeInto(suiEdit, text);
}

void TfrmScreenEdit::setCase()
{
    applyCase(m_letters, CapsOn);
}

QPushButton *TfrmScreenEdit::key(const QString &caption) const
{
    return findChild<QPushButton *>(QStringLiteral("key_") + caption);
}

void ShowScreenEdit(QLineEdit *edit)
{
    auto *pad = new TfrmScreenEdit(qApp->activeWindow());
    ShowModal(pad);
    edit->setText(pad->strEditVal);
    delete pad;
}

// ---- prompt

TfrmRootInput::TfrmRootInput(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmRootInput"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    lblMsg = named<QLabel>(this, "lblMsg");
    lblMsg2 = named<QLabel>(this, "lblMsg2");
    suiEdtInput = named<QLineEdit>(this, "suiEdtInput");
    suiEdtInput2 = named<QLineEdit>(this, "suiEdtInput2");
    grid->addWidget(lblMsg, 0, 0);
    grid->addWidget(suiEdtInput, 0, 1);
    grid->addWidget(lblMsg2, 1, 0);
    grid->addWidget(suiEdtInput2, 1, 1);
    layout->addLayout(grid);
    pages = keyPages(this, m_letters, [this](const QString &k) { pressKey(k); });
    layout->addWidget(pages);
    btnOK = button(this, "btnOK", QStringLiteral("确 定"), this, &TfrmRootInput::confirm);
    btnCancel = button(this, "btnCancel", QStringLiteral("取消"), this, [this] { close(); });
    btnBack = button(this, "btnBack", QStringLiteral("回删"), this, [this] { pressKey(QStringLiteral("Del")); });
    btnBack->setFocusPolicy(Qt::NoFocus);
    layout->addLayout(buttonRow({btnBack, btnOK, btnCancel}));
    padOnDoubleClick({suiEdtInput, suiEdtInput2});
}

void TfrmRootInput::pressKey(const QString &text)
{
    if (text == kCaseKey) {
        CapsOn = !CapsOn;
        setCase();
        return;
    }
    if (text.size() == 1 && text.at(0).isLetter())
        typeInto(suiEdtInput, CapsOn ? text.toUpper() : text.toLower());
    else
        typeInto(suiEdtInput, text);
}

void TfrmRootInput::setCase()
{
    applyCase(m_letters, CapsOn);
}

void TfrmRootInput::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    blnSave = false;
    strResult.clear();
    strResult2.clear();
    suiEdtInput->clear();
    suiEdtInput2->clear();
    pages->setTabVisible(0, intDataType == 2);
    pages->setCurrentIndex(intDataType == 2 ? 0 : 1);
    const bool second = lblMsg->text() == QStringLiteral("冲值金额");
    suiEdtInput2->setVisible(second);
    lblMsg2->setVisible(second);
    selectAndFocus(suiEdtInput);
}

void TfrmRootInput::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (focusWidget() == suiEdtInput || focusWidget() == suiEdtInput2)) {
        confirm();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

bool TfrmRootInput::validate()
{
    const QString text = suiEdtInput->text();
    QString refusal;
    if (text.isEmpty())
        refusal = QStringLiteral("输入的内容不能为空！");
    else if (intDataType == 1 && !isInteger(text))
        refusal = QStringLiteral("您输入的不是整数！");
    QLineEdit *offending = suiEdtInput;
    if (refusal.isEmpty() && intDataType == 3) {
        refusal = services::TypedFigureFault(lblMsg->text(), text, fltResult, figureRange);
        if (refusal.isEmpty() && !suiEdtInput2->isHidden()) {
            refusal = services::TypedFigureFault(lblMsg2->text(), suiEdtInput2->text(), fltResult2, figureRange);
            offending = suiEdtInput2;
        }
    }
    if (refusal.isEmpty())
        return true;
    ShowMessageBox(refusal, QStringLiteral("提示"), QMessageBox::Information);
    selectAndFocus(offending);
    return false;
}

void TfrmRootInput::confirm()
{
    if (!validate())
        return;
    strResult = suiEdtInput->text();
    strResult2 = suiEdtInput2->text();
    blnSave = true;
    close();
}

TfrmMemoInPut::TfrmMemoInPut(QWidget *parent)
    : TfrmRootInput(parent)
{
    setObjectName(QStringLiteral("frmMemoInPut"));
    setWindowTitle(QStringLiteral("输入备注"));
    lblMsg->setText(QStringLiteral("备注内容"));
}

void TfrmMemoInPut::confirm()
{
    if (!validate())
        return;
    strResult = suiEdtInput->text();
    blnSave = true;
    close();
}

// ---- screen lock

QString &strLockPassword()
{
    static QString p;
    return p;
}

TfrmLockScreen::TfrmLockScreen(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmLockScreen"));
    setWindowTitle(QStringLiteral("锁屏离开"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("将执行锁定电脑屏幕功能，请输入加锁密码。解锁时"), this), 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("请用此密码解开。"), this), 1, 0, 1, 2);
    edtPassword = passwordEdit(this, "edtPassword");
    edtConfirm = passwordEdit(this, "edtConfirm");
    layout->addWidget(new QLabel(QStringLiteral("密    码："), this), 2, 0);
    layout->addWidget(edtPassword, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("确认密码："), this), 3, 0);
    layout->addWidget(edtConfirm, 3, 1);
    btnOK = button(this, "btnOK", QStringLiteral("确定"), this, &TfrmLockScreen::confirm);
    layout->addLayout(buttonRow({btnOK}), 4, 0, 1, 2);
    padOnDoubleClick({edtPassword, edtConfirm});
}

void TfrmLockScreen::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    strLockPassword().clear();
    edtPassword->setFocus();
}

void TfrmLockScreen::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() == edtPassword) {
        if (edtPassword->text().isEmpty())
            ShowHintBox(QStringLiteral("密码不能为空！"));
        else
            edtConfirm->setFocus();
        return;
    }
    if (enter && focusWidget() == edtConfirm) {
        confirm();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        strLockPassword().clear();
    TfrmRootDialog::keyPressEvent(event);
}

void TfrmLockScreen::confirm()
{
    if (edtPassword->text() != edtConfirm->text()) {
        ShowHintBox(QStringLiteral("前后密码不一致！"));
        selectAndFocus(edtConfirm);
        return;
    }
    strLockPassword() = edtPassword->text();
    close();
}

TfrmOpenLock::TfrmOpenLock(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmOpenLock"));
    setWindowTitle(QStringLiteral("解屏"));
    auto *layout = new QGridLayout(this);
    edtPassword = passwordEdit(this, "edtPassword");
    layout->addWidget(new QLabel(QStringLiteral("密码："), this), 0, 0);
    layout->addWidget(edtPassword, 0, 1);
    btnOK = button(this, "btnOK", QStringLiteral("确定"), this, &TfrmOpenLock::confirm);
    layout->addLayout(buttonRow({btnOK}), 1, 0, 1, 2);
    padOnDoubleClick({edtPassword});
}

void TfrmOpenLock::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirm();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;
    TfrmRootDialog::keyPressEvent(event);
}

void TfrmOpenLock::closeEvent(QCloseEvent *event)
{
    // Locked is locked: the window goes only with the password.
    if (!strLockPassword().isEmpty()) {
        event->ignore();
        return;
    }
    TfrmRootDialog::closeEvent(event);
}

void TfrmOpenLock::confirm()
{
    if (edtPassword->text() != strLockPassword()) {
        ShowHintBox(QStringLiteral("密码错误，不能解锁！"));
        selectAndFocus(edtPassword);
        return;
    }
    strLockPassword().clear();
    close();
}

} // namespace tavro::pos

#include "tavro/pos/moc_posforms.cpp"
