/*
 * Turns virtual-key codes into X key events and gives them to the X server through XTest. A key
 * goes from code to key symbol to the key code of the current keyboard mapping, then out as a
 * press or release. The sender also keeps the last foreign focus window; trackTarget has to run
 * before focusTarget can give the focus back to it.
 */
#include "keysender.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace tavro::keyboard {

unsigned long keysymForVirtualKey(int vk)
{
    // Letters map to the lower-case symbol, 67 to XK_a + 2 = XK_c, as case comes from a held
    // Shift.
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= 96 && vk <= 105)
        return XK_KP_0 + (vk - 96);
    // F1 to F12 in sequence: 116 gives XK_F1 + 4, which is F5.
    if (vk >= 112 && vk <= 123)
        return XK_F1 + (vk - 112);
    switch (vk) {
    case 8: return XK_BackSpace;
    case 9: return XK_Tab;
    case 13: return XK_Return;
    case 16: return XK_Shift_L;
    case 17: return XK_Control_L;
    case 18: return XK_Alt_L;
    case 20: return XK_Caps_Lock;
    case 27: return XK_Escape;
    case 32: return XK_space;
    case 33: return XK_Prior;
    case 34: return XK_Next;
    case 35: return XK_End;
    case 36: return XK_Home;
    case 37: return XK_Left;
    case 38: return XK_Up;
    case 39: return XK_Right;
    case 40: return XK_Down;
    case 45: return XK_Insert;
    case 46: return XK_Delete;
    case 91: return XK_Super_L;
    case 93: return XK_Menu;
    case 106: return XK_KP_Multiply;
    case 107: return XK_KP_Add;
    case 109: return XK_KP_Subtract;
    case 110: return XK_KP_Decimal;
    case 111: return XK_KP_Divide;
    case 186: return XK_semicolon;
    case 187: return XK_equal;
    case 188: return XK_comma;
    case 189: return XK_minus;
    case 190: return XK_period;
    case 191: return XK_slash;
    case 192: return XK_grave;
    case 219: return XK_bracketleft;
    case 220: return XK_backslash;
    case 221: return XK_bracketright;
    case 222: return XK_apostrophe;
    default: return 0;
    }
}

namespace {

// Owns the display connection it is given and closes it when destroyed.
class XTestSender : public KeySender {
public:
    XTestSender(Display *display, unsigned long own)
        : m_display(display)
        , m_own(own)
    {
    }
    ~XTestSender() override { XCloseDisplay(m_display); }

    void keyDown(int vk) override { send(vk, True); }
    void keyUp(int vk) override { send(vk, False); }

    void trackTarget() override
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        // None and PointerRoot are special values, not windows, so the earlier target stays.
        if (focus != None && focus != PointerRoot && focus != m_own)
            m_target = focus;
    }

    void focusTarget() override
    {
        if (!m_target)
            return;
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        // The focus moves only when the keyboard itself holds it; another window that has it keeps
        // it.
        if (focus == m_own)
            XSetInputFocus(m_display, m_target, RevertToParent, CurrentTime);
    }

    bool capsLockOn() const override
    {
        unsigned int state = 0;
        XkbGetIndicatorState(m_display, XkbUseCoreKbd, &state);
        return state & 1u;
    }

private:
    void send(int vk, Bool down)
    {
        const KeySym sym = keysymForVirtualKey(vk);
        // A code without a symbol, or a symbol that no key of the mapping carries, sends nothing.
        if (!sym)
            return;
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        if (!code)
            return;
        XTestFakeKeyEvent(m_display, code, down, CurrentTime);
        // Xlib buffers requests; without the flush the key could wait there until a later call.
        XFlush(m_display);
    }

    Display *m_display = nullptr;
    unsigned long m_own;
    Window m_target = 0;
};

} // namespace

std::unique_ptr<KeySender> makeXTestSender(unsigned long ownWindow, const QString &display)
{
    const QByteArray name = display.toLocal8Bit();
    Display *d = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!d)
        return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        // No sender exists yet to own the connection, so it is closed here.
        XCloseDisplay(d);
        return nullptr;
    }
    return std::make_unique<XTestSender>(d, ownWindow);
}

} // namespace tavro::keyboard
