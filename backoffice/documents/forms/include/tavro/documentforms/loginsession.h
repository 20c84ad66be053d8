#pragma once

#include "tavro/documents/session.h"

namespace tavro::documentforms {

// The document session of the logged-in operator on the shared connection: login state, bill
// counters of the account set's numbering mode, user log of the main program.
documents::Session loginSession();

} // namespace tavro::documentforms
