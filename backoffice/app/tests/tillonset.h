#pragma once

// The document windows' shipped set with the till working on it: the plain operator holds every
// right type of every module's group, as the rights window grants them, and startTill connects a
// till to the set, cashier 01 of shop 01 (store CK01) on shift holding every till right.
#include "documentwindowfixture.h"
#include "postest.h"
#include "registerall.h"

#include "tavro/pos/posdata.h"

#include <QDir>
#include <QUuid>

namespace tavro::apptest {

class TillOnSetFixture : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override
    {
        static bool registered = false;
        if (!registered) {
            app::registerAllForms(core::formRegistry());
            registered = true;
        }
        db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) "
                                 "SELECT '01', m.ModuleId, g.RightTypeNo FROM XTModule m JOIN XTGroupRight g ON g.GroupNo = m.GroupNo "
                                 "WHERE NOT EXISTS (SELECT 1 FROM XTOPRight o WHERE o.UserNo='01' AND o.ModuleId=m.ModuleId "
                                 "AND o.RightTypeNo=g.RightTypeNo)"));
    }

    void TearDown() override
    {
        test::resetTill();
        if (tillsSet)
            try {
                db::unregisterAccountSet(*conn, tillsSet);
            } catch (const DbError &) {
            }
        DocumentWindowFixture::TearDown();
    }

    void startTill()
    {
        tillsSet = test::registerTillsSet(*conn, dbName);
        const QString home = test::scratchFolder() + QStringLiteral("/till-") + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(home + QStringLiteral("/SysFile"));
        test::pointTillAt(engine(), home + QStringLiteral("/SysFile/QTSet.ini"));
        exec("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo, IsRegist) VALUES (?,?,?,?,1)", {{"01", "01", "门店01", "K1"}});
        exec("INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, ShopNo) VALUES (?,?,?,?)", {{"C01", "01", "收银01", "01"}});
        for (int right = 1; right <= 40; ++right)
            exec("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES (?,?)", {{"C01", right}});
        ASSERT_TRUE(test::connectTillTo(engine()));
        ASSERT_TRUE(pos::OpenLocalDatabase(home + QStringLiteral("/SysFile/Tavro.mdb")));
        ASSERT_TRUE(test::openTillShift(QStringLiteral("01"), QStringLiteral("K1"), QStringLiteral("C01"), QStringLiteral("收银01")));
    }

    int tillsSet = 0;
};

} // namespace tavro::apptest
