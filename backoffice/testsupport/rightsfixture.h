#pragma once

#include "coretestsupport.h"
#include "tavro/core/loginstate.h"

#include <QCoreApplication>

namespace tavro::coretest {

// An account set with operators and rights:
// - operators 900 (administrator "admin"), 01 ("op1"), 011 ("op11"), 02 ("op2");
// - frmBuyOrder (M1) registered with the display name 采购订单, frmNoMain (M2) only by a row
//   that is not the main one;
// - 01 may view frmBuyOrder, add and collate there, and see cost prices (pseudo-module 90001);
//   011 may only view frmBuyOrder; 02 holds nothing.
// The login state starts empty and is emptied again at the end.
class RightsFixture : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        core::Login() = core::LoginState{};
        insert("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES (?,?,?,?,?)",
               {{"900", "admin", "管理员", "", 1}, {"01", "op1", "张三", "pw'1", 0}, {"011", "op11", "李四", "x", 0},
                {"02", "op2", "王五", "", 0}});
        insert("INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES (?,?,?,?,?)",
               {{"M1", "1", "frmBuyOrder", "采购订单", 1}, {"M2", "1", "frmNoMain", "辅助", 0}});
        insert("INSERT INTO XTSysRight (RightTypeNo, AsRightName, RightTypeName, SysFlag) VALUES (?,?,?,?)",
               {{"20", "bCollate", "核对", 0}});
        grant("01", "M1", {"01", "02", "20"});
        grant("01", "90001", {"01"});
        grant("011", "M1", {"01"});
    }

    void TearDown() override
    {
        core::Login() = core::LoginState{};
        SessionTest::TearDown();
    }

    void insert(const char *sql, const QList<QVariantList> &rows)
    {
        for (const QVariantList &r : rows)
            db().exec(QString::fromUtf8(sql), r);
    }

    // Right types by RightTypeNo: 01 view, 02 bAdd, 03 bEdit, 04 bDelete, 05 bPrint, 06 bExcel,
    // 07 bCheck, 08 bRed, 09 bUnCheck, 20 bCollate.
    void grant(const QString &user, const QString &moduleId, const QStringList &types)
    {
        for (const QString &t : types)
            db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES (?,?,?)"), Params{user, moduleId, t});
    }

    static void loginAs(const QString &no, const QString &code, const QString &name)
    {
        core::Login().CurrentUserNo = no;
        core::Login().CurrentUserCode = code;
        core::Login().CurrentUserName = name;
    }
    static void loginAdmin() { loginAs(QStringLiteral("900"), QStringLiteral("admin"), QStringLiteral("管理员")); }
    static void loginOp1() { loginAs(QStringLiteral("01"), QStringLiteral("op1"), QStringLiteral("张三")); }
    static void loginOp11() { loginAs(QStringLiteral("011"), QStringLiteral("op11"), QStringLiteral("李四")); }
    static void loginOp2() { loginAs(QStringLiteral("02"), QStringLiteral("op2"), QStringLiteral("王五")); }
};

} // namespace tavro::coretest
