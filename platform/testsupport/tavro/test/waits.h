#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace tavro::test {

// Waiting in tests: for the event itself, never for a figure of wall-clock time. A wait that never
// ends is a hang, and ctest's limit per entry (scripts/test.sh) is the one guard against it.

// The pause between two looks at a state that no event of this thread announces (another
// process's or thread's work): how often to look, not how long to wait.
inline constexpr unsigned long kLookAgainMs = 10;

// Runs this thread's events until done() holds.
template <class Done> void waitUntil(Done done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!done())
            QThread::msleep(kLookAgainMs);
    }
}

// Until done() holds, looking again after each pause, without running events (for a thread that
// is not the program's, or a state only another process changes).
template <class Done> void pollUntil(Done done)
{
    while (!done())
        QThread::msleep(kLookAgainMs);
}

// Until the window is on the screen.
inline void waitForExposed(QWindow *window)
{
    waitUntil([window] { return window && window->isExposed(); });
}
inline void waitForExposed(QWidget *widget)
{
    waitUntil([widget] { return widget && widget->windowHandle() && widget->windowHandle()->isExposed(); });
}

// Until the widget's window is the active one, shown on the screen.
inline void waitForActive(QWidget *widget)
{
    waitUntil([widget] {
        QWindow *w = widget && widget->window() ? widget->window()->windowHandle() : nullptr;
        return w && w->isActive() && w->isExposed();
    });
}

} // namespace tavro::test
