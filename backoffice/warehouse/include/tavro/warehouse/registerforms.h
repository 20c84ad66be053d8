#pragma once

namespace tavro::core {
class FormRegistry;
}

namespace tavro::warehouse {

// Registers the warehouse document windows and their pickers.
void registerForms(core::FormRegistry &registry);

} // namespace tavro::warehouse
