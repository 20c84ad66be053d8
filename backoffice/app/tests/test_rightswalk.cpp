// Every menu command bound to a module, granted to a plain operator through the rights editor by
// keys, opens for him; taken away again, it is refused. The menus are shared out among three
// suites so that each stays short; the front desk, customer relations, finance, web shop and
// report menus run on a set upgraded from a version that hid their groups from the editor.
#include "rightswalk.h"

using namespace tavro;

namespace {

// The groups the previous version shipped hidden from the rights editor.
const QStringList kHiddenBefore = {QStringLiteral("6100"), QStringLiteral("4300"), QStringLiteral("8200"), QStringLiteral("6200"),
                                   QStringLiteral("9610")};

class RightsWalkFreshSet : public apptest::RightsWalkTest {};

TEST_P(RightsWalkFreshSet, EveryCommandGrantedInTheEditorOpensAndIsRefusedOnceTakenAway)
{
    walk({QStringLiteral("NJB"), QStringLiteral("NJH"), QStringLiteral("NXS"), QStringLiteral("NCK"), QStringLiteral("NWL"),
          QStringLiteral("NMobile"), QStringLiteral("NFZ"), QStringLiteral("NXT")});
}

TAVRO_INSTANTIATE_ENGINES(RightsWalkFreshSet);

class RightsWalkUpgradedSet : public apptest::RightsWalkTest {};

TEST_P(RightsWalkUpgradedSet, EveryCommandGrantedInTheEditorOpensAndIsRefusedOnceTakenAway)
{
    upgradeFromBeforeTheGroupsShowed(kHiddenBefore);
    if (HasFatalFailure())
        return;
    walk({QStringLiteral("NQT"), QStringLiteral("NKH"), QStringLiteral("NCW"), QStringLiteral("N204")});
}

TAVRO_INSTANTIATE_ENGINES(RightsWalkUpgradedSet);

class RightsWalkReports : public apptest::RightsWalkTest {};

TEST_P(RightsWalkReports, EveryCommandGrantedInTheEditorOpensAndIsRefusedOnceTakenAway)
{
    upgradeFromBeforeTheGroupsShowed(kHiddenBefore);
    if (HasFatalFailure())
        return;
    walk({QStringLiteral("NReport")});
}

TAVRO_INSTANTIATE_ENGINES(RightsWalkReports);

} // namespace
