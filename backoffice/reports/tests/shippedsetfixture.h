#pragma once

#include "mainwindowfixture.h"

#include "tavro/database/accountdb.h"
#include "tavro/reports/registerforms.h"

#include <QStringList>

namespace tavro::reportstest {

// A fresh account set with what it ships, the report windows registered and the main window open
// for a plain operator holding the given rights on the given modules; rows() adds the test's own.
class ShippedSetReports : public coretest::MainWindowTest {
protected:
    virtual QStringList modules() const = 0;
    virtual QStringList rightTypes() const { return {QStringLiteral("01"), QStringLiteral("05")}; }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped())
            return;
        loadShippedSet();
        logInOperator("91", "op", "操作员");
        for (const QString &module : modules())
            for (const QString &type : rightTypes())
                grant(module.toLatin1().constData(), type.toLatin1().constData());
        reports::registerForms(core::formRegistry());
        openMainWindow();
    }

    void rows(const char *sql, const QList<QVariantList> &values)
    {
        for (const QVariantList &v : values)
            db().exec(QString::fromUtf8(sql), v);
    }
};

} // namespace tavro::reportstest
