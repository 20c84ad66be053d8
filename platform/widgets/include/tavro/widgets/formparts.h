#pragma once

// Pieces the list, editor and tree bases build their forms from.

#include "tavro/widgets/guard.h"

#include <QAction>
#include <QToolButton>

namespace tavro {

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
