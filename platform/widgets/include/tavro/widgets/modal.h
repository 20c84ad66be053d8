#pragma once

// Every modal window of every program is shown through this one helper, so that tests can answer
// or inspect it in place of a user.

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tavro {

using ModalFormRunner = std::function<int(QWidget *form)>;

// Runs the form modally through the installed runner, else itself: a dialog's exec(), or for
// another widget an application-modal show that returns once it hides or goes away (0).
int runModalForm(QWidget *form);
// Installs a runner (an empty one restores the default) and returns the previous one.
ModalFormRunner setModalFormRunner(ModalFormRunner runner);

// While a modal window is up: when it goes, the window that had the keyboard before it (else its
// owner's window, else the window a form that went just before gave it to) gets the keyboard back
// and comes to the front. A window manager may give it to no window by itself (the closed one had
// it and the one below was not its owner), or to one that takes no keys.
class KeyboardReturn {
public:
    explicit KeyboardReturn(QWidget *form);
    ~KeyboardReturn();
    KeyboardReturn(const KeyboardReturn &) = delete;
    KeyboardReturn &operator=(const KeyboardReturn &) = delete;

private:
    QPointer<QWidget> m_below;
};

} // namespace tavro
