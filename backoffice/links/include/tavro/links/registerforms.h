#pragma once

#include "tavro/core/formregistry.h"

namespace tavro::links {

// Registers the windows of the external links with the back office's form registry.
void registerForms(core::FormRegistry &registry);

} // namespace tavro::links
