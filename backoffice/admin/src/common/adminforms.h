#pragma once

// What the administration windows share.

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"

#include <QList>
#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace tavro::admin {

// Texts of the windows (captions, messages) are UTF-8 literals.
inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

inline Connection &SharedConnection()
{
    return core::sharedConnection();
}

// A push button carrying its component name.
QPushButton *NamedButton(QWidget *parent, const char *name, const QString &caption);
// A dialog's buttons at the bottom right of layout, in order.
void AddButtonRow(QBoxLayout *layout, const QList<QPushButton *> &buttons);

// True when the logged-in operator is an administrator.
bool LoggedInAdministrator();

void RegisterOperatorForms(core::FormRegistry &registry);
void RegisterBackupForms(core::FormRegistry &registry);
void RegisterSystemLogForm(core::FormRegistry &registry);
void RegisterResetForms(core::FormRegistry &registry);
void RegisterAutoBackupForm(core::FormRegistry &registry);
void RegisterUpgradeForm(core::FormRegistry &registry);
void RegisterImportForm(core::FormRegistry &registry);

} // namespace tavro::admin
