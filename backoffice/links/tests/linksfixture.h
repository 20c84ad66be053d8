#pragma once

// The windows of the external links, opened through their menu commands by a plain operator on
// a fresh account set with the shipped modules, with a settings file of the test's own.
#include "centralwebsite.h"
#include "coretestsupport.h"
#include "mainwindowfixture.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/config.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/links/registerforms.h"
#include "tavro/platform/inifile.h"

#include <QFile>

namespace tavro::linkstest {

class LinksWindowTest : public coretest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped())
            return;
        loadShippedSet();
        iniPath = tavro::test::scratchFolder() + QStringLiteral("/ConfigServer.ini");
        QFile::remove(iniPath);
        core::Login().ConfigIniPath = iniPath;
        logInOperator("01", "op1", "张三");
        links::registerForms(core::formRegistry());
        openMainWindow();
    }

    // Every right type of a shipped module for the logged-in operator.
    void grantModule(const char *moduleId)
    {
        for (const char *t : {"01", "02", "03", "04", "05", "06"})
            grant(moduleId, t);
    }

    // The settings name a central-parameter site (core::ini::CentralSiteAKey or ...BKey) at url.
    void nameCentralSite(const QString &key, const QString &url)
    {
        IniFile ini(iniPath);
        ini.WriteString(core::ini::CentralSection, key, url);
        ini.WriteInteger(core::ini::CentralSection, core::ini::CentralTimeoutKey, coretest::kCentralAnswerMs);
    }

    QString iniPath;
};

} // namespace tavro::linkstest
