#include "tavro/widgets/modal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <utility>

namespace tavro {

namespace {

// Waits until a widget that is no dialog hides or goes away.
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QEventLoop &loop) : m_loop(loop) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            m_loop.quit();
        return false;
    }

private:
    QEventLoop &m_loop;
};

int runModalDefault(QWidget *form)
{
    if (auto *dialog = qobject_cast<QDialog *>(form))
        return dialog->exec();
    QPointer<QWidget> guard(form);
    QEventLoop loop;
    HideWatcher watcher(loop);
    form->installEventFilter(&watcher);
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    loop.exec();
    if (guard)
        guard->removeEventFilter(&watcher);
    return 0;
}

ModalFormRunner &currentRunner()
{
    static ModalFormRunner runner;
    return runner;
}

// The window the keyboard was last handed back to.
QPointer<QWidget> &handedTo()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

KeyboardReturn::KeyboardReturn(QWidget *form)
    : m_below(QApplication::activeWindow())
{
    // A form shown within a window never takes the keyboard from it: asking the window manager
    // again would only make it busy with a window it has already.
    if (m_below == form || !form->isWindow())
        m_below = nullptr;
    // Without a window manager the server moves the keyboard at once but tells the program a
    // moment later: a form asked for just after another closed finds no active window yet. The
    // window it comes over is its owner's, else the one that keyboard was just handed to.
    else if (!m_below)
        m_below = form->parentWidget() ? form->parentWidget()->window() : handedTo().data();
}

KeyboardReturn::~KeyboardReturn()
{
    if (!m_below || !m_below->isVisible() || m_below->isMinimized())
        return;
    m_below->raise();
    m_below->activateWindow();
    handedTo() = m_below;
}

int runModalForm(QWidget *form)
{
    const KeyboardReturn back(form);
    const ModalFormRunner &runner = currentRunner();
    return runner ? runner(form) : runModalDefault(form);
}

ModalFormRunner setModalFormRunner(ModalFormRunner runner)
{
    return std::exchange(currentRunner(), std::move(runner));
}

} // namespace tavro
