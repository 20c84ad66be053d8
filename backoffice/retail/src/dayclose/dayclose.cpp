#include "../retailforms.h"

namespace tavro::retail {

void RegisterDayCloseForms(core::FormRegistry &) {}

} // namespace tavro::retail
