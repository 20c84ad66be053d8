#pragma once

namespace tavro::core {
class FormRegistry;
}

namespace tavro::admin {

// Registers the administration windows: operators and rights, password change, backup and
// restore, system log, system rebuild, year-end carry-forward and scheduled backup.
void registerForms(core::FormRegistry &registry);

} // namespace tavro::admin
