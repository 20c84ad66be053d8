#pragma once

namespace tavro::core {
class FormRegistry;
}

namespace tavro::reports {

// The user-defined report list and editor, the run-time report windows and the query-field lists.
void registerUserReportForms(core::FormRegistry &registry);

} // namespace tavro::reports
