#pragma once

namespace tavro::core {
class FormRegistry;
}

namespace tavro::masterdata {

// Registers every form class of the master-data library (pickers, the pinyin batch) with
// registry. The program calls it once at start-up.
void registerForms(core::FormRegistry &registry);

} // namespace tavro::masterdata
