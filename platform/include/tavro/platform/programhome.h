#pragma once

#include <QString>

namespace tavro {

// The program's home folder, holding its ini files, Data/, Temp/, Image/ and SysFile/: the
// TAVRO_HOME environment variable, else the executable's folder (the working folder before the
// application object exists). Every program of the suite finds its files from here.
QString programHome();

} // namespace tavro
