#pragma once

// Every modal window of every program is shown through this one helper, so that tests can answer
// or inspect it in place of a user.

#include <QWidget>
#include <functional>

namespace tavro {

using ModalFormRunner = std::function<int(QWidget *form)>;

// Runs the form modally through the installed runner, else itself: a dialog's exec(), or for
// another widget an application-modal show that returns once it hides or goes away (0).
int runModalForm(QWidget *form);
// Installs a runner (an empty one restores the default) and returns the previous one.
ModalFormRunner setModalFormRunner(ModalFormRunner runner);

} // namespace tavro
