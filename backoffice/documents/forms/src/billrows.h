#pragma once

#include "tavro/platform/dataset.h"

#include <initializer_list>
#include <utility>

namespace tavro::documentforms {

// Appends a posted row with the values of the columns the dataset has.
void appendRow(Dataset &ds, std::initializer_list<std::pair<const char *, QVariant>> values);

} // namespace tavro::documentforms
