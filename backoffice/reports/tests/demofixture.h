#pragma once

#include "mainwindowfixture.h"

#include "tavro/database/accountdb.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/reports/registerforms.h"

#include <QStringList>

namespace tavro::reportstest {

// An account set from the demo rows, opened by a plain operator who may view the given modules.
class DemoSetFixture : public coretest::MainWindowTest {
protected:
    StartSet startSet() const override { return StartSet::Modules; }

    virtual QStringList viewedModules() const = 0;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped())
            return;
        loadShippedModules();
        db::loadDemoData(db());
        core::Login() = core::LoginState{};
        logInOperator("91", "demo1", "演示");
        for (const QString &module : viewedModules())
            grant(module.toLatin1().constData(), "01");
        reports::registerForms(core::formRegistry());
        masterdata::registerForms(core::formRegistry());
        openMainWindow();
    }
};

} // namespace tavro::reportstest
