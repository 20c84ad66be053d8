#pragma once

// Pieces the list, editor and tree bases build their forms from.

#include "tavro/platform/dberror.h"
#include "tavro/platform/xlswriter.h"
#include "tavro/widgets/messages.h"

#include <QAction>
#include <QToolButton>
#include <exception>
#include <functional>

namespace tavro {

// Takes a database error before a form shows it: the program's recovery of a lost connection,
// which reconnects or ends the program and answers true (nothing more to show). Unset: false.
using DbErrorTaker = std::function<bool(const DbError &)>;
DbErrorTaker setDbErrorTaker(DbErrorTaker taker); // returns the previous one
bool TakeDbError(const DbError &error);

// One user operation of a form: a database or file error ends it with the error shown, instead
// of escaping into Qt's event handling.
template <class Fn> bool RunGuarded(Fn &&fn)
{
    try {
        fn();
        return true;
    } catch (const DbError &e) {
        if (!TakeDbError(e))
            ShowErrorDialog(e.text());
    } catch (const XlsFileError &e) {
        ShowErrorDialog(e.text());
    } catch (const std::exception &e) {
        ShowErrorDialog(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// A button that shows and runs action (captioned caption, which the action takes too), named.
inline QToolButton *ActionButton(QWidget *parent, const char *name, QAction *action, const QString &caption)
{
    action->setText(caption);
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setDefaultAction(action);
    return button;
}

// Runs handler, guarded, whenever the action is triggered.
template <class Fn> void OnAction(QAction *action, QObject *context, Fn handler)
{
    QObject::connect(action, &QAction::triggered, context, [handler] { RunGuarded(handler); });
}

} // namespace tavro
