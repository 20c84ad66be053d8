#pragma once

// The standard reports on a fresh account set with the shipped modules, rights and module SQL,
// opened through their menu commands by a plain operator holding the view, print and export
// rights of the reports and the view right of the purchase order window. The orders are the
// test's own: two in the server's current month, one in the month before.
#include "coretestsupport.h"
#include "mainwindowfixture.h"
#include "rightsfixture.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootreport.h"
#include "tavro/database/accountdb.h"
#include "tavro/reports/registerforms.h"
#include "tavro/trade/registerforms.h"
#include "tavro/widgets/datagrid.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tavro::reporttest {

using coretest::pumpEvents;

class StandardReportFixture : public coretest::SessionTest {
protected:
    StartSet startSet() const override { return StartSet::Modules; }

    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        loadShippedModules();
        core::Login() = core::LoginState{};
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES (?,?,?,?,?)",
             {{"01", "op1", "张三", "", 0}, {"02", "op2", "李四", "", 0}});
        // op1: view, print and export of the three reports, view of the purchase order window.
        for (const char *module : {"810001", "810002", "810003"})
            for (const char *type : {"01", "05", "06"})
                db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, ?)"),
                          Params{QString::fromLatin1(module), QString::fromLatin1(type)});
        db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', '410001', '01')"));
        // op2 sees purchase prices as well.
        for (const char *module : {"810001", "810002", "810003", "90002"})
            db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('02', ?, '01')"),
                      Params{QString::fromLatin1(module)});
        loginAs("01", "op1", "张三");

        exec("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) VALUES (?,?,?,0)",
             {{"S1", "GYS01", "东方布业"}, {"S2", "GYS02", "O'Neil制衣"}});
        exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K1", "CK01", "总仓"}});
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) VALUES (?,?,?,0)",
             {{"G1", "SP001", "男装衬衫"}, {"G2", "SP002", "袜子"}});

        serverToday = db().scalar(QStringLiteral("SELECT GetDate()")).toDateTime().date();
        monthStart = QDate(serverToday.year(), serverToday.month(), 1);
        const QDate lastMonth = monthStart.addDays(-1);
        // O1 approved, partly received; O2 of the supplier with a quote in its name, not approved;
        // O3 last month.
        exec("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, BuyAmount, TaxAmount, Amount, CheckFlag) "
             "VALUES (?,?,?,?,?,?,?,?)",
             {{"JD0001", dateTime(monthStart), "S1", "K1", 700.0, 0.0, 700.0, 1},
              {"JD0002", dateTime(serverToday), "S2", "K1", 90.0, 10.0, 100.0, 0},
              {"JD0003", dateTime(lastMonth), "S1", "K1", 50.0, 0.0, 50.0, 1}});
        exec("INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity, OrigPrice, Price, BuyAmount, TaxAmount, "
             "Amount, InStoreQty) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
             {{"JD0001", 1, "G1", "K1", 10.0, 50.0, 50.0, 500.0, 0.0, 500.0, 4.0},
              {"JD0001", 2, "G2", "K1", 20.0, 10.0, 10.0, 200.0, 0.0, 200.0, 20.0},
              {"JD0002", 1, "G1", "K1", 2.0, 45.0, 45.0, 90.0, 10.0, 100.0, 0.0},
              {"JD0003", 1, "G2", "K1", 5.0, 10.0, 10.0, 50.0, 0.0, 50.0, 0.0}});

        reports::registerForms(core::formRegistry());
        trade::registerForms(core::formRegistry());
        coretest::openMainWindow(main, area, host, menu);
        core::TfrmRootReport::setDrillDownHost(host.get());
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            core::TfrmRootReport::setDrillDownHost(nullptr);
            main.reset();
            pumpEvents();
        }
        core::Login() = core::LoginState{};
        SessionTest::TearDown();
    }

    static QDateTime dateTime(const QDate &d) { return QDateTime(d, QTime(10, 0)); }

    void loginAs(const char *no, const char *code, const char *name)
    {
        core::Login().CurrentUserNo = QString::fromUtf8(no);
        core::Login().CurrentUserCode = QString::fromUtf8(code);
        core::Login().CurrentUserName = QString::fromUtf8(name);
    }

    void exec(const char *sql, const QList<QVariantList> &rows = {QVariantList{}})
    {
        for (const QVariantList &r : rows)
            db().exec(QString::fromUtf8(sql), r);
    }

    // The report of a menu command, opened by the command.
    core::TfrmRootReport *openReport(const char *command, const char *formName)
    {
        EXPECT_TRUE(menu->click(QString::fromLatin1(command)));
        pumpEvents();
        return report(formName);
    }

    core::TfrmRootReport *report(const char *formName) const
    {
        return qobject_cast<core::TfrmRootReport *>(host->findMdiForm(QString::fromLatin1(formName)));
    }

    // The values of a column of the report's rows, in row order.
    static QStringList column(const core::TfrmRootReport &r, const char *field)
    {
        QStringList out;
        for (int i = 0; i < r.dtsReport.rowCount(); ++i)
            out << r.dtsReport.value(i, QString::fromLatin1(field)).toString();
        return out;
    }

    // Moves the report's current row to the row whose field has the value.
    static bool moveTo(core::TfrmRootReport &r, const char *field, const QString &value)
    {
        for (int i = 0; i < r.dtsReport.rowCount(); ++i)
            if (r.dtsReport.value(i, QString::fromLatin1(field)).toString() == value) {
                r.dtsReport.moveTo(i);
                return true;
            }
        return false;
    }

    QDate serverToday;
    QDate monthStart;
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
};

} // namespace tavro::reporttest
