#include "tavro/core/formregistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace tavro::core {

namespace {

// The turn at which a window last came to the front with the keyboard.
constexpr char kFrontSince[] = "tavroFrontSince";

// The widget the person's last key or mouse button went to (its first receiver). The keyboard's
// moves inside a window count as the person's while that input went into the window: moves the
// frames make while windows change places (a menu's command, a tab click, maximised tabs) do not.
class InputWatch : public QObject {
public:
    static QWidget *lastReceiver()
    {
        static InputWatch *watch = [] {
            auto *w = new InputWatch(qApp);
            qApp->installEventFilter(w);
            return w;
        }();
        return watch->m_receiver;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (event != m_event && watched->isWidgetType()
            && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::KeyPress)) {
            m_event = event;
            m_receiver = static_cast<QWidget *>(watched);
        }
        return false;
    }

private:
    using QObject::QObject;
    const QEvent *m_event = nullptr;
    QPointer<QWidget> m_receiver;
};

// Set on the area while a window coming forward waits for the event loop to turn.
const char *const kSettling = "tavroSettling";

// The frame of one MDI form. Closing goes through the frame so that frame and form go together:
// a form that closes itself is redirected here, and a form deleted from outside takes its
// frame with it.
class FormSubWindow : public QMdiSubWindow {
public:
    explicit FormSubWindow(QWidget *form)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        form->setAttribute(Qt::WA_DeleteOnClose);
        setWidget(form);
        m_formGone = connect(form, &QObject::destroyed, this, [this] {
            if (!m_closing)
                QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        });
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && now != this && isAncestorOf(now) && isAncestorOf(InputWatch::lastReceiver()))
                m_lastFocus = now;
        });
    }
    ~FormSubWindow() override { disconnect(m_formGone); }

    // The window's shortcuts (保存, 取消, ...) answer only while the focus is inside it: the
    // window in front gets the keyboard back at the control that last had it, else at its first
    // control; a control clicked to bring it forward keeps it.
    void takeKeyboard()
    {
        QWidget *form = widget();
        if (!form || !isVisible() || isMinimized() || !isEnabled())
            return;
        const auto takes = [this](QWidget *w) {
            return w && isAncestorOf(w) && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
        };
        QWidget *focus = QApplication::focusWidget();
        const bool inside = focus && focus != this && isAncestorOf(focus);
        QWidget *target = nullptr;
        if (inside && isAncestorOf(InputWatch::lastReceiver()))
            target = focus;
        else if (takes(m_lastFocus))
            target = m_lastFocus;
        else if (inside)
            target = focus;
        else if (takes(form->focusWidget()))
            target = form->focusWidget();
        for (QWidget *w = form->nextInFocusChain(); !target && w && w != form; w = w->nextInFocusChain())
            if (takes(w) && (w->focusPolicy() & Qt::TabFocus))
                target = w;
        if (!target)
            target = form;
        if (target != focus)
            target->setFocus(Qt::ActiveWindowFocusReason);
        if (target != form)
            m_lastFocus = target;
        static quint64 fronts = 0;
        setProperty(kFrontSince, ++fronts);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        const QPointer<QWidget> form = widget();
        // The window it covered comes back: the one in front last before it (the tab bar alone
        // would bring its neighbour on the right).
        QMdiArea *area = mdiArea();
        QPointer<QMdiSubWindow> covered;
        if (area && area->activeSubWindow() == this) {
            quint64 latest = 0;
            for (QMdiSubWindow *sub : area->subWindowList())
                if (sub != this && !sub->isHidden() && sub->property(kFrontSince).toULongLong() > latest) {
                    latest = sub->property(kFrontSince).toULongLong();
                    covered = sub;
                }
        }
        m_closing = true;
        QMdiSubWindow::closeEvent(event);
        m_closing = false;
        if (event->isAccepted() && covered && area)
            QTimer::singleShot(0, area, [area, covered] {
                if (covered && area->activeSubWindow() != covered)
                    area->setActiveSubWindow(covered);
            });
        // A closed form is no longer open, though its deletion is still pending.
        if (event->isAccepted() && form)
            form->setObjectName(QString());
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == widget() && event->type() == QEvent::Close && !m_closing) {
            // The form closes itself: close the frame instead (next turn of the event loop, as
            // the form is inside its own close), which asks the form once.
            event->ignore();
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return true;
        }
        return QMdiSubWindow::eventFilter(object, event);
    }

private:
    bool m_closing = false;
    QMetaObject::Connection m_formGone;
    QPointer<QWidget> m_lastFocus;
};

// Once the windows have settled (next turn of the event loop), the one in front takes the
// keyboard.
void settleFront(QMdiArea *area)
{
    if (!area)
        return;
    if (area->property(kSettling).toBool())
        return;
    area->setProperty(kSettling, true);
    QTimer::singleShot(0, area, [area] {
        area->setProperty(kSettling, false);
        if (auto *front = dynamic_cast<FormSubWindow *>(area->activeSubWindow()))
            front->takeKeyboard();
    });
}

QMdiSubWindow *frameOf(QWidget *form)
{
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

// Subwindows in the normal or maximised state, in the area's creation order.
QList<QMdiSubWindow *> shownFrames(QMdiArea *area)
{
    QList<QMdiSubWindow *> frames;
    for (QMdiSubWindow *sub : area->subWindowList())
        if (sub->isVisible() && !sub->isMinimized())
            frames << sub;
    return frames;
}

// Lays the shown subwindows out as strips: one above the other (horizontal tiling) or side by
// side (vertical tiling).
void tile(QMdiArea *area, bool horizontally)
{
    const QList<QMdiSubWindow *> frames = shownFrames(area);
    if (frames.isEmpty())
        return;
    const QRect r = area->viewport()->rect();
    const int n = int(frames.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = frames[i];
        sub->showNormal();
        if (horizontally) {
            const int h = r.height() / n;
            sub->setGeometry(0, i * h, r.width(), h);
        } else {
            const int w = r.width() / n;
            sub->setGeometry(i * w, 0, w, r.height());
        }
    }
}

// Lines the minimised subwindows up along the bottom edge.
void arrangeIcons(QMdiArea *area)
{
    const int bottom = area->viewport()->rect().bottom();
    int x = 0;
    for (QMdiSubWindow *sub : area->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        sub->move(x, bottom - sub->height() + 1);
        x += sub->width();
    }
}

} // namespace

MdiAreaHost::MdiAreaHost(QMdiArea *area, QWidget *owner) : m_area(area), m_owner(owner)
{
    if (!area)
        return;
    InputWatch::lastReceiver();
    // Closing a window brings back the one it covered.
    area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // A window coming forward, however it comes, takes the keyboard; the main window merely
    // being activated again leaves the focus where the person put it.
    auto front = std::make_shared<QPointer<QMdiSubWindow>>();
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [area, front](QMdiSubWindow *sub) {
        if (!sub || *front == sub)
            return;
        *front = sub;
        settleFront(area);
    });
}

QWidget *MdiAreaHost::ownerWindow() const
{
    if (m_owner)
        return m_owner;
    return m_area ? m_area->window() : nullptr;
}

void MdiAreaHost::addMdiForm(QWidget *form)
{
    auto *sub = new FormSubWindow(form);
    m_area->addSubWindow(sub);
    sub->show();
}

QWidget *MdiAreaHost::findMdiForm(const QString &name) const
{
    if (!m_area || name.isEmpty())
        return nullptr;
    for (QMdiSubWindow *sub : m_area->subWindowList()) {
        QWidget *form = sub->widget();
        if (form && form->objectName() == name)
            return form;
    }
    return nullptr;
}

void MdiAreaHost::bringToFront(QWidget *form)
{
    QMdiSubWindow *sub = frameOf(form);
    if (!sub) {
        form->showNormal();
        form->raise();
        form->activateWindow();
        return;
    }
    sub->showNormal();
    sub->raise();
    m_area->setActiveSubWindow(sub);
    settleFront(m_area);
}

bool MdiAreaHost::hasMdiForms() const
{
    return m_area && !m_area->subWindowList().isEmpty();
}

void MdiAreaHost::setTabbedView(bool on)
{
    if (!on) {
        m_area->setViewMode(QMdiArea::SubWindowView);
        return;
    }
    m_area->setViewMode(QMdiArea::TabbedView);
    m_area->setTabPosition(QTabWidget::South);
    m_area->setTabsClosable(true);
    m_area->setTabsMovable(true);
}

void MdiAreaHost::runWindowCommand(WindowCommand command)
{
    switch (command) {
    case WindowCommand::CloseActive:
        m_area->closeActiveSubWindow();
        break;
    case WindowCommand::Cascade:
        m_area->cascadeSubWindows();
        break;
    case WindowCommand::TileHorizontally:
        tile(m_area, true);
        break;
    case WindowCommand::TileVertically:
        tile(m_area, false);
        break;
    case WindowCommand::MinimizeAll:
        for (QMdiSubWindow *sub : m_area->subWindowList())
            sub->showMinimized();
        break;
    case WindowCommand::ArrangeIcons:
        arrangeIcons(m_area);
        break;
    }
}

bool CloseForm(QWidget *form)
{
    if (!form)
        return true;
    if (QMdiSubWindow *sub = frameOf(form))
        return sub->close();
    return form->close();
}

} // namespace tavro::core
