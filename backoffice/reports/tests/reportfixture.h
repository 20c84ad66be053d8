#pragma once

// Report windows on a fresh account set with the shipped modules, module SQL and rights, opened
// through their menu commands by a plain operator; documents are the test's own.
#include "coretestsupport.h"
#include "mainwindowfixture.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rootreport.h"
#include "tavro/core/textdate.h"
#include "tavro/core/tiles.h"
#include "tavro/database/accountdb.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/reports/registerforms.h"
#include "tavro/trade/registerforms.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tavro::reportstest {

inline void pumpEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class ReportFixture : public coretest::AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        db::loadModuleStore(db());
        db::loadDefaultReports(db());
        core::Login() = core::LoginState{};
        core::LoginState &l = core::Login();
        l.AccGetBillType = 1;
        l.AccOrderNoLength = 4;
        // A plain operator with the report's rights (view, print, export) and the purchase order's.
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES (?,?,?,?,?)",
             {{"01", "op1", "张三", "", 0}});
        for (const char *type : {"01", "05", "06"})
            grant("890001", type);
        for (const char *type : {"01", "02", "03", "04", "05", "06"})
            grant("410001", type);
        l.CurrentUserNo = QStringLiteral("01");
        l.CurrentUserCode = QStringLiteral("op1");
        l.CurrentUserName = QStringLiteral("张三");

        exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K1", "CK01", "总仓"}});
        exec("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) VALUES (?,?,?,0)",
             {{"S1", "GYS01", "东方布业"}});
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES (?,?,?,0)", {{"C1", "KH01", "城南店"}});
        const QDateTime now = core::GetServerTime();
        monthStart = core::FirstDayOfMonthOffset(0, now).date();
        monthEnd = core::LastDayOfMonthOffset(0, now).date();
        const QDateTime first(monthStart, QTime(9, 0)), last(monthEnd, QTime(18, 0));
        const QDateTime before(monthStart.addDays(-1), QTime(12, 0)), after(monthEnd.addDays(1), QTime(8, 0));
        exec("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, Amount, BuyAmount, Operator, Memo, CheckFlag) "
             "VALUES (?,?,?,?,?,?,?,?,?)",
             {{"JD01", first, "S1", "K1", 100.0, 100.0, "张三", "首日", 0},
              {"JD02", last, "S1", "K1", 250.5, 250.5, "张三", "末日", 1},
              {"JD00", before, "S1", "K1", 999.0, 999.0, "张三", "上月", 0},
              {"JD09", after, "S1", "K1", 888.0, 888.0, "张三", "下月", 0}});
        exec("INSERT INTO XSOrder (OrderNo, OrderDate, ClientNo, StoreNo, Amount, Operator, CheckFlag) VALUES (?,?,?,?,?,?,?)",
             {{"XD01", first, "C1", "K1", 40.0, "张三", 0}});
        exec("INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, Amount, Operator, CheckFlag) "
             "VALUES (?,?,?,?,?,?,?,?)",
             {{"JR01", first, "S1", "K1", 2, 30.0, "张三", 0}});

        masterdata::registerForms(core::formRegistry());
        trade::registerForms(core::formRegistry());
        reports::registerForms(core::formRegistry());
        coretest::openMainWindow(main, area, host, menu);
        previousMain = core::setTileMainWindow(main.get());
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            for (QMdiSubWindow *w : area->subWindowList())
                if (auto *f = qobject_cast<core::TfrmRoot *>(w->widget()); f && f->bSave)
                    f->bSave->setEnabled(false);  // no unsaved-data question at the end
            core::setTileMainWindow(previousMain);
            main.reset();
            pumpEvents();
        }
        core::Login() = core::LoginState{};
        AccountTest::TearDown();
    }

    void exec(const char *sql, const QList<QVariantList> &rows = {QVariantList{}})
    {
        for (const QVariantList &r : rows)
            db().exec(QString::fromUtf8(sql), r);
    }

    void grant(const char *moduleId, const char *rightType)
    {
        db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, ?)"),
                  Params{QString::fromLatin1(moduleId), QString::fromLatin1(rightType)});
    }

    // A report by its menu command, found by its component name.
    template <class Form = core::TfrmRootReport> Form *openByMenu(const QString &item, const QString &name)
    {
        EXPECT_TRUE(menu->click(item));
        pumpEvents();
        return dynamic_cast<Form *>(host->findMdiForm(name));
    }

    // A form class opened as the menu opens single windows.
    template <class Form = core::TfrmRootReport> Form *openClass(const QString &className)
    {
        QWidget *w = core::formRegistry().openSingle(className, *host, main.get()).form;
        pumpEvents();
        return dynamic_cast<Form *>(w);
    }

    static QStringList column(const Dataset &ds, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, field).toString();
        return out;
    }

    QDate monthStart, monthEnd;
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
    QWidget *previousMain = nullptr;
};

} // namespace tavro::reportstest
