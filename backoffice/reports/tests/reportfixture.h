/*
 * Gives report tests a logged-in operator, a few documents dated around the server's current month
 * and an open main window. SetUp works in a fixed order: data and rights first, then the form
 * registrations, then the window. Tests open a report with openByMenu or openClass and compare its
 * rows through column. The tile main window is global state, taken over at the end of SetUp and
 * given back in TearDown.
 */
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

using coretest::pumpEvents;

class ReportFixture : public coretest::MainWindowTest {
protected:
    StartSet startSet() const override { return StartSet::Shipped; }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A skip in the base SetUp ends only that function, so it is tested again here before the
        // database is touched.
        if (IsSkipped())
            return;
        loadShippedSet();
        // A plain operator with the report's rights (view, print, export) and the purchase order's.
        logInOperator("01", "op1", "张三");
        for (const char *type : {"01", "05", "06"})
            grant("890001", type);
        for (const char *type : {"01", "02", "03", "04", "05", "06"})
            grant("410001", type);

        exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K1", "CK01", "总仓"}});
        exec("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) VALUES (?,?,?,0)",
             {{"S1", "GYS01", "东方布业"}});
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES (?,?,?,0)", {{"C1", "KH01", "城南店"}});
        // The month comes from the server's clock, as a run-time report's default dates do, so a
        // differing client clock does not matter.
        const QDateTime now = core::GetServerTime();
        monthStart = core::FirstDayOfMonthOffset(0, now).date();
        monthEnd = core::LastDayOfMonthOffset(0, now).date();
        // In June these are 1 June 09:00 and 30 June 18:00, with 31 May 12:00 and 1 July 08:00
        // just outside. A range ending at midnight as 30 June begins would lose the second.
        const QDateTime first(monthStart, QTime(9, 0)), last(monthEnd, QTime(18, 0));
        const QDateTime before(monthStart.addDays(-1), QTime(12, 0)), after(monthEnd.addDays(1), QTime(8, 0));
        // The month holds JD01 and JD02, together 350.5. The neighbours' large amounts make a
        // wrong range obvious: with JD00 the sum is 1349.5.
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
        openMainWindow();
        // Needs the window that openMainWindow has just created; the former value is kept for
        // TearDown.
        previousMain = core::setTileMainWindow(main.get());
    }

    void TearDown() override
    {
        // Restored before the base teardown, so the global does not go on pointing at this test's
        // window. After a skip it was never replaced.
        if (!IsSkipped())
            core::setTileMainWindow(previousMain);
        MainWindowTest::TearDown();
    }

    // A report by its menu command, found by its component name.
    template <class Form = core::TfrmRootReport> Form *openByMenu(const QString &item, const QString &name)
    {
        // A failed expectation does not stop the test, and the result is null when no window has
        // the name or it is not a Form, so callers check it.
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

    // Values as text in row order, duplicates kept, ready to compare with a literal list.
    static QStringList column(const Dataset &ds, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, field).toString();
        return out;
    }

    // Set late in SetUp, so they are invalid dates after a skip.
    QDate monthStart, monthEnd;
    QWidget *previousMain = nullptr;
};

} // namespace tavro::reportstest
