#pragma once

namespace tavro::core {
class FormRegistry;
}

namespace tavro::reports {

// Registers the query and report windows, and binds the report base's colour × size view to the
// documents' matrix dialog.
void registerForms(core::FormRegistry &registry);

} // namespace tavro::reports
