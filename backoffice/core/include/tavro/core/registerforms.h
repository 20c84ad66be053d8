#pragma once

namespace tavro::core {

class FormRegistry;

// Registers every form class of the core library (account options, organisation, the column
// editor, notices and memos) with registry. The program calls it once at start-up.
void registerForms(FormRegistry &registry);

} // namespace tavro::core
