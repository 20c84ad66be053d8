/*
 * Inspects windows on an X11 display and drives them with synthetic keyboard and mouse input, over
 * one Xlib connection held for the object's lifetime. Window state comes from two places:
 * properties that a window manager publishes, and the server's own attributes, focus and window
 * tree. Parent links matter throughout, as a window may sit inside another one that is the root's
 * direct child. To wait for an event, a caller first selects it with watch, may discard old ones
 * with drain, then acts and calls waitFor.
 */
#include "tavro/test/xwindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <poll.h>
#include <vector>

namespace tavro::test {

namespace {

Display *dpyOf(void *d)
{
    return static_cast<Display *>(d);
}

Atom atom(Display *d, const char *name)
{
    return XInternAtom(d, name, False);
}

// Empty when w is 0, the property is absent, or its type or format differs. Xlib hands over 32-bit
// items as an array of long, whatever the size of long, hence the cast.
std::vector<long> property(Display *d, Window w, const char *name, Atom type)
{
    std::vector<long> out;
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (w && XGetWindowProperty(d, w, atom(d, name), 0, 64, False, type, &actual, &format, &items, &after, &data) == Success && data
        && format == 32) {
        const long *values = reinterpret_cast<const long *>(data);
        out.assign(values, values + items);
    }
    // Xlib may allocate the buffer even when the format is not the wanted one, so it is freed
    // outside the branch above.
    if (data)
        XFree(data);
    return out;
}

} // namespace

XDisplay::XDisplay(const QString &name)
    : m_dpy(XOpenDisplay(name.isEmpty() ? nullptr : name.toLocal8Bit().constData()))
{
}

XDisplay::~XDisplay()
{
    if (m_dpy)
        XCloseDisplay(dpyOf(m_dpy));
}

bool XDisplay::windowManagerRuns() const
{
    Display *d = dpyOf(m_dpy);
    return !property(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

bool XDisplay::viewable(XWindowId w) const
{
    XWindowAttributes a{};
    return w && XGetWindowAttributes(dpyOf(m_dpy), w, &a) && a.map_state == IsViewable;
}

// Either sign is enough: the WM_STATE property starting with IconicState, or the hidden atom among
// the _NET_WM_STATE entries.
bool XDisplay::minimised(XWindowId w) const
{
    Display *d = dpyOf(m_dpy);
    const std::vector<long> state = property(d, w, "WM_STATE", atom(d, "WM_STATE"));
    if (!state.empty() && state.front() == IconicState)
        return true;
    for (long a : property(d, w, "_NET_WM_STATE", XA_ATOM))
        if (Atom(a) == atom(d, "_NET_WM_STATE_HIDDEN"))
            return true;
    return false;
}

bool XDisplay::focused(XWindowId w) const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpyOf(m_dpy), &focus, &revert);
    // The values 0 (None) and 1 (PointerRoot) name no window. The focus may lie on a descendant of
    // w, so the parents are climbed.
    return focus > PointerRoot && within(focus, w);
}

XWindowId XDisplay::activeWindow() const
{
    Display *d = dpyOf(m_dpy);
    const std::vector<long> v = property(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return v.empty() ? 0 : XWindowId(v.front());
}

// The first visible child of the root that covers p decides. w counts as on top when it is that
// child or lies inside it.
bool XDisplay::onTopAt(XWindowId w, QPoint p) const
{
    Display *d = dpyOf(m_dpy);
    Window rootOut = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &rootOut, &parent, &children, &count))
        return false;
    bool top = false;
    for (unsigned i = count; i-- > 0;) {   // the top of the stack first
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.c_class == InputOnly)
            continue;
        // Position is the border's outer corner, while width and height leave the border out: a
        // width of 100 with a border of 2 covers 104 pixels.
        if (!QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width).contains(p))
            continue;
        top = within(w, children[i]);
        break;
    }
    if (children)
        XFree(children);
    return top;
}

// Attributes give a position relative to the parent, so w's origin is translated to root
// coordinates. The size excludes the border.
QRect XDisplay::rect(XWindowId w) const
{
    Display *d = dpyOf(m_dpy);
    XWindowAttributes a{};
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(d, w, &a) || !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return {};
    return QRect(x, y, a.width, a.height);
}

void XDisplay::type(const QString &text) const
{
    for (const QChar c : text) {
        if (c == u'\n')
            key("Return");
        else if (c.isUpper())
            key(QString(c.toLower()).toLatin1().constData(), {"Shift_L"});
        else
            key(QString(c).toLatin1().constData());
    }
}

// Modifiers go down in the order given and come up in reverse around the key. XSync returns once
// the server has processed the events, which does not mean that the receiving program has handled
// them.
void XDisplay::key(const char *name, std::initializer_list<const char *> modifiers) const
{
    Display *d = dpyOf(m_dpy);
    const auto code = [d](const char *n) { return XKeysymToKeycode(d, XStringToKeysym(n)); };
    for (const char *m : modifiers)
        XTestFakeKeyEvent(d, code(m), True, CurrentTime);
    XTestFakeKeyEvent(d, code(name), True, CurrentTime);
    XTestFakeKeyEvent(d, code(name), False, CurrentTime);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m)
        XTestFakeKeyEvent(d, code(*m), False, CurrentTime);
    XSync(d, False);
}

void XDisplay::click(QPoint p, int times) const
{
    Display *d = dpyOf(m_dpy);
    // Screen -1 is the one the pointer is on. CurrentTime is 0, here a delay, so repeated clicks
    // follow each other at once.
    XTestFakeMotionEvent(d, -1, p.x(), p.y(), CurrentTime);
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(d, Button1, True, CurrentTime);
        XTestFakeButtonEvent(d, Button1, False, CurrentTime);
    }
    XSync(d, False);
}

XWindowId XDisplay::root() const
{
    return DefaultRootWindow(dpyOf(m_dpy));
}

// Searches the tree depth first, starting with the root itself, and returns the first exact match,
// or 0. At most 256 four-byte units are read, so a wanted title above 1024 bytes cannot match.
XWindowId XDisplay::titled(const QString &title) const
{
    Display *d = dpyOf(m_dpy);
    const QByteArray wanted = title.toUtf8();
    std::vector<Window> todo{DefaultRootWindow(d)};
    while (!todo.empty()) {
        const Window w = todo.back();
        todo.pop_back();
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(d, w, atom(d, "_NET_WM_NAME"), 0, 256, False, atom(d, "UTF8_STRING"), &actual, &format, &items, &after, &data) == Success
            && data) {
            const bool match = format == 8 && QByteArray(reinterpret_cast<const char *>(data), int(items)) == wanted;
            XFree(data);
            if (match)
                return w;
        }
        Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, w, &rootOut, &parent, &children, &count) && children) {
            todo.insert(todo.end(), children, children + count);
            XFree(children);
        }
    }
    return 0;
}

// Replaces the event mask this connection had on w. The sync makes the selection take effect
// before the caller triggers anything.
void XDisplay::watch(XWindowId w) const
{
    XSelectInput(dpyOf(m_dpy), w, StructureNotifyMask | SubstructureNotifyMask | ExposureMask);
    XSync(dpyOf(m_dpy), False);
}

void XDisplay::drain() const
{
    Display *d = dpyOf(m_dpy);
    // Brings in the events of earlier requests first, so that they are discarded too.
    XSync(d, False);
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
    }
}

// Blocks without a time limit and drops every other event it reads on the way.
void XDisplay::waitFor(XWindowId w, Event what) const
{
    Display *d = dpyOf(m_dpy);
    const int type = what == Event::Mapped ? MapNotify : what == Event::Exposed ? Expose : UnmapNotify;
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            // For map and unmap events this field is the window the event was reported to, so a
            // direct child of a watched w also ends the wait.
            if (e.type == type && e.xany.window == w)
                return;
        }
        // Sleeps only once Xlib's queue is empty: events already read from the socket would not
        // wake poll.
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, -1);
    }
}

// Raw rows in the server's pixel layout, padding included, so results compare meaningfully only
// for equal sizes and formats. r is relative to w.
QByteArray XDisplay::pixels(XWindowId w, QRect r) const
{
    XImage *image = XGetImage(dpyOf(m_dpy), w, r.x(), r.y(), unsigned(r.width()), unsigned(r.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    const QByteArray out(image->data, image->bytes_per_line * image->height);
    XDestroyImage(image);
    return out;
}

// Climbs from inner to the root. A window is within itself, and the match is tested before the
// root check, so everything in the tree is within the root.
bool XDisplay::within(XWindowId inner, XWindowId w) const
{
    Display *d = dpyOf(m_dpy);
    for (Window at = inner; at;) {
        if (at == w)
            return true;
        Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, at, &rootOut, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (at == rootOut)
            return false;
        at = parent;
    }
    return false;
}

} // namespace tavro::test
