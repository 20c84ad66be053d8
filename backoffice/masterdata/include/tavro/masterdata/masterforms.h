#pragma once

// The list, editor and type-tree bases of the base lists, for the libraries whose base lists stand
// on them (the retail administration's counters, card levels and top-ups).
#include "../../../src/common/masterforms.h"
