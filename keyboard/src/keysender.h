#pragma once

// Key strokes for the window in front. Keys are named by their Windows virtual-key codes, the
// numbering the keyboard's layout uses; the X11 sender turns them into X key codes and sends them
// with the XTest extension, so they reach whichever window has the input focus.

#include <QList>
#include <QString>
#include <memory>

namespace tavro::keyboard {

class KeySender {
public:
    virtual ~KeySender() = default;
    virtual void keyDown(int vk) = 0;
    virtual void keyUp(int vk) = 0;
    // Remembers the window in front unless it is the keyboard's own (polled every 100 ms).
    virtual void trackTarget() {}
    // Gives the remembered window the input focus again before a key goes out.
    virtual void focusTarget() {}
    // Caps Lock as the system has it now.
    virtual bool capsLockOn() const { return false; }
    void tap(int vk)
    {
        focusTarget();
        keyDown(vk);
        keyUp(vk);
    }
};

// The X key symbol of a virtual-key code; 0 for a code the keyboard never sends.
unsigned long keysymForVirtualKey(int vk);

// XTest on the X display named by DISPLAY (or display when given). ownWindow: the keyboard's
// window id, never taken as the target. Null when there is no X display or no XTest extension.
std::unique_ptr<KeySender> makeXTestSender(unsigned long ownWindow, const QString &display = {});

} // namespace tavro::keyboard
