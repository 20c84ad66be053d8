#pragma once

#include "tavro/platform/connection.h"

#include <QString>
#include <functional>

namespace tavro::admin {

// The upgrade package of an installation, made from the (emptied) account set open on conn:
// home/Upgrade.dat (schema scripts of this program and the set's system metadata, with its
// checksum), home/Data/Tavr.dat (the set as the template of new account sets), and copies of
// both and of the program file under home/Pack. stage reports each stage's text; a failure
// throws DbError naming the stage, and what earlier stages wrote stays.
void MakeUpgradePackage(Connection &conn, const QString &dbName, const QString &home, const QString &programFile,
                        const std::function<void(const QString &)> &stage = {});

} // namespace tavro::admin
