#pragma once

#include "tavro/platform/dataset.h"
#include "tavro/platform/passwordhash.h"
#include "tavro/services/passwords.h"

#include <QString>

namespace tavro::core {

// ---- operator passwords (JBUser.Password): the services library's routines
// (tavro/services/passwords.h), here on the shared connection.

using tavro::Pbkdf2Sha256;
using services::HashOperatorPassword;
using services::IsHashedOperatorPassword;
using services::OperatorScope;
using services::TypedPassword;
using services::VerifyOperatorPassword;

void SetOperatorPassword(const QString &userNo, const QString &password);
bool CheckOperatorPassword(const QString &userNo, const QString &password);
Dataset OperatorsNamed(const QString &userName, OperatorScope scope);
bool LocateOperatorByPassword(Dataset &rows, const QString &typed);

} // namespace tavro::core
