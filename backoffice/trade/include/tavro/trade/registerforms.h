#pragma once

namespace tavro::core {
class FormRegistry;
}

namespace tavro::trade {

// Registers the purchasing, sales and settlement document windows and their pickers.
void registerForms(core::FormRegistry &registry);

} // namespace tavro::trade
