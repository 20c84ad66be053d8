#pragma once

namespace tavro::core {
class FormRegistry;
}

namespace tavro::retail {

// Registers the retail administration's windows and editors.
void registerForms(core::FormRegistry &registry);

} // namespace tavro::retail
