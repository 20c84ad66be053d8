#pragma once

// The X server's own view of the till's windows, over a connection of the test's own: what is
// mapped, minimised, on top and focused, and keys typed as a keyboard types them (XTest), so
// that they go wherever the server sends them, not where the program thinks they go. Xlib stays
// in the source file: its macros clash with Qt's names.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <initializer_list>

namespace tavro::test {

using XWindowId = unsigned long;

class XDisplay {
public:
    explicit XDisplay(const QString &name = QString());
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;
    explicit operator bool() const { return m_dpy != nullptr; }

    bool windowManagerRuns() const;
    // Mapped and every ancestor mapped: the server shows it.
    bool viewable(XWindowId w) const;
    // Minimised by the window manager (ICCCM WM_STATE iconic, or EWMH hidden).
    bool minimised(XWindowId w) const;
    // The keyboard's window is w or inside it.
    bool focused(XWindowId w) const;
    // The window manager's active window (0 without one).
    XWindowId activeWindow() const;
    // The top-level window (a frame under a window manager) the server shows at point p of the
    // screen holds w: no other window covers w there.
    bool onTopAt(XWindowId w, QPoint p) const;
    // The window's rectangle on the screen.
    QRect rect(XWindowId w) const;

    // Keys as the keyboard sends them: "\n" is Enter; upper case letters with Shift.
    void type(const QString &text) const;
    // One key by its X name ("Escape", "F6", "d") with modifiers held ("Control_L", "Shift_L").
    void key(const char *name, std::initializer_list<const char *> modifiers = {}) const;
    // The pointer moved to p of the screen and the left button clicked there, twice for a double
    // click.
    void click(QPoint p, int times = 1) const;

    XWindowId root() const;
    // The window, of any program, whose title (_NET_WM_NAME) is title, shown or not; 0 when the
    // server has none.
    XWindowId titled(const QString &title) const;
    // What the server tells this connection about w from now on: its own and its children's
    // mapping, its exposure.
    void watch(XWindowId w) const;
    enum class Event { Mapped, Exposed, Unmapped };
    // Waits for the next such event on a watched w (of w or, for mapping, a child of it).
    void waitFor(XWindowId w, Event what) const;
    // Forgets the events that came so far.
    void drain() const;
    // The pixels of r (in w's coordinates) as the server shows them.
    QByteArray pixels(XWindowId w, QRect r) const;

private:
    bool within(XWindowId inner, XWindowId w) const;
    void *m_dpy = nullptr;
};

} // namespace tavro::test
