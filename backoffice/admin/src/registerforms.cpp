/*
 * Gathers the admin dialogs into one form registry by calling a register function per group, and
 * holds the button and administrator-check helpers these dialogs share.
 */
#include "tavro/admin/registerforms.h"

#include "common/adminforms.h"

#include "tavro/core/rights.h"

#include <QBoxLayout>
#include <QPushButton>

namespace tavro::admin {

QPushButton *NamedButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The stretch goes in first, which pushes the buttons to the far end in list order.
void AddButtonRow(QBoxLayout *layout, const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    layout->addLayout(row);
}

bool LoggedInAdministrator()
{
    return core::IsAdminByCode(core::Login().CurrentUserCode);
}

void registerForms(core::FormRegistry &registry)
{
    RegisterOperatorForms(registry);
    RegisterBackupForms(registry);
    RegisterSystemLogForm(registry);
    RegisterResetForms(registry);
    RegisterAutoBackupForm(registry);
    RegisterUpgradeForm(registry);
    RegisterImportForm(registry);
}

} // namespace tavro::admin
