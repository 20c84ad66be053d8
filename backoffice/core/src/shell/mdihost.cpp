#include "tavro/core/formregistry.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tavro::core {

namespace {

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
    }
    ~FormSubWindow() override { disconnect(m_formGone); }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        const QPointer<QWidget> form = widget();
        m_closing = true;
        QMdiSubWindow::closeEvent(event);
        m_closing = false;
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
};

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

MdiAreaHost::MdiAreaHost(QMdiArea *area, QWidget *owner) : m_area(area), m_owner(owner) {}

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
