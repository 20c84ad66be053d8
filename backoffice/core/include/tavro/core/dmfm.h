#pragma once

#include "tavro/platform/connection.h"

#include <QString>

namespace tavro::core {

// The program's data module: the one shared connection of the back office. It is first opened on
// the registry ("MSDB") and later on the chosen account set; every form, command and dataset uses
// it unless a routine takes another connection.
class TDMFM {
public:
    Connection PADOConnetion1;
    // PostgreSQL database that holds the account sets as schemas (ConnectParams::pgDatabase).
    QString ServerDatabase = QStringLiteral("tavro");
};

// The single instance, created on first use and living to the end of the program (its connection
// is closed when the application object goes).
TDMFM &DMFM();
// Its connection, for the routines that work on it.
inline Connection &sharedConnection()
{
    return DMFM().PADOConnetion1;
}

// ---- the program's home folder
// TAVRO_HOME when set, else the folder of the executable. It holds the ini files and the folders
// below; the embedded engine keeps its account files in Data.
QString programHome();
// home + "/" + sub, created when missing.
QString programFolder(const QString &sub);
QString dataDir();     // Data
QString tempDir();     // Temp
QString imageDir();    // Image
QString sysFileDir();  // SysFile

} // namespace tavro::core
