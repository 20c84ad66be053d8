#include "tavro/admin/registerforms.h"

#include "common/adminforms.h"

#include "tavro/core/rights.h"

namespace tavro::admin {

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
