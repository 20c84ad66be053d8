/*
 * Holds the login state shared by the whole program, created on the first call of Login(), and
 * translates edition numbers into their display names.
 */
#include "tavro/core/loginstate.h"

namespace tavro::core {

LoginState &Login()
{
    static LoginState state;
    return state;
}

// A number without a case, such as 9, leaves label as the caller passed it.
void GetEditionName(int edition, QString &label)
{
    switch (edition) {
    case 1: label = QStringLiteral("单机版"); break;
    case 2: label = QStringLiteral("网络版"); break;
    case 3: label = QStringLiteral("专卖店版"); break;
    case 4: label = QStringLiteral("连锁版"); break;
    case 5: label = QStringLiteral("批发版"); break;
    case 6: label = QStringLiteral("生产版"); break;
    case 7: label = QStringLiteral("标准版"); break;
    case 8: label = QStringLiteral("专业版"); break;
    case 12: label = QStringLiteral("企业版"); break;
    case 16: label = QStringLiteral("旗舰版"); break;
    default: break;
    }
}

} // namespace tavro::core
