#pragma once

#include <QStringList>

namespace tavro::admin {

// True when the program's arguments ask for the unattended backup: "--backup <set> <folder>".
bool IsBackupCommand(const QStringList &arguments);

// The unattended backup the system scheduler starts: connects with the program's server settings
// (ConfigServer.ini of the program home), writes the registered account set <set> to
// <folder>/<set>_<yyyyMMddHHmmss>.dat and answers the process exit code (0 written, 1 not; the
// reason goes to the standard error). Needs no windows.
int RunBackupCommand(const QStringList &arguments);

} // namespace tavro::admin
