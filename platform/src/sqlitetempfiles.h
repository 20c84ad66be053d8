#pragma once

namespace tavro::sqlitetempfiles {

// The engine's temporary files ask the guarded read's clock (sqlitetempfiles.cpp); installed as
// the default file system before any connection opens, once.
void install();

} // namespace tavro::sqlitetempfiles
