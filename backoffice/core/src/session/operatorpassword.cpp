/*
 * Passes operator password calls, and operator lookups by name or by typed password, on to the
 * services layer, supplying the data module's PADOConnetion1 as the connection. Nothing is checked
 * or kept here, so results are exactly what the services return.
 */
#include "tavro/core/operatorpassword.h"

#include "tavro/core/dmfm.h"

namespace tavro::core {

void SetOperatorPassword(const QString &userNo, const QString &password)
{
    services::SetOperatorPassword(DMFM().PADOConnetion1, userNo, password);
}

bool CheckOperatorPassword(const QString &userNo, const QString &password)
{
    return services::CheckOperatorPassword(DMFM().PADOConnetion1, userNo, password);
}

Dataset OperatorsNamed(const QString &userName, OperatorScope scope)
{
    return services::OperatorsNamed(DMFM().PADOConnetion1, userName, scope);
}

bool LocateOperatorByPassword(Dataset &rows, const QString &typed)
{
    return services::LocateOperatorByPassword(DMFM().PADOConnetion1, rows, typed);
}

} // namespace tavro::core
