#pragma once

namespace tavro::core {
class FormRegistry;
}

namespace tavro::app {

// Every back-office library's registerForms, one call per library: what the program registers
// at start-up, and what the registration test checks.
void registerAllForms(core::FormRegistry &registry);

} // namespace tavro::app
