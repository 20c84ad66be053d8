#pragma once

namespace tavro::core {
class FormRegistry;
}

namespace tavro::production {

// Registers the production document windows and their pickers.
void registerForms(core::FormRegistry &registry);

} // namespace tavro::production
