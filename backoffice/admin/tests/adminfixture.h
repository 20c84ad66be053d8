#pragma once

// Administration windows on a fresh account set with the shipped modules, opened through their
// menu commands by a plain operator granted the window's rights, or by an administrator.
#include "coretestsupport.h"
#include "mainwindowfixture.h"

#include "tavro/admin/registerforms.h"
#include "tavro/core/commandregistry.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"

#include <QDir>
#include <QPointer>

namespace tavro::admintest {

using coretest::pumpEvents;

class AdminFixture : public coretest::MainWindowTest {
protected:
    StartSet startSet() const override { return StartSet::Shipped; }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped())
            return;
        loadShippedSet();
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('900','admin','管理员','',1)");
        logInOperator("01", "op1", "张三");
        admin::registerForms(core::formRegistry());
        openMainWindow();
    }

    void logInAdministrator()
    {
        core::LoginState &l = core::Login();
        l.CurrentUserNo = QStringLiteral("900");
        l.CurrentUserCode = QStringLiteral("admin");
        l.CurrentUserName = QStringLiteral("管理员");
    }

    // An empty scratch folder of the test's own.
    static QString freshFolder(const char *name)
    {
        const QString folder = tavro::test::scratchFolder() + QLatin1Char('/') + QLatin1String(name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder;
    }

    // Grants the logged-in operator the listed right types on a shipped module.
    void grantAll(const char *moduleId, std::initializer_list<const char *> types = {"01", "02", "03", "04", "05", "06"})
    {
        for (const char *t : types)
            grant(moduleId, t);
    }

    // Runs a modal command, handing the shown form to inspect while it is open.
    template <class Fn> void runModal(const QString &item, Fn inspect)
    {
        core::ScopedModalRunner runner([&](QWidget *form) {
            QPointer<QWidget> guard(form);
            form->show();
            pumpEvents();
            if (guard && guard->isVisible())
                inspect(form);
            return 0;
        });
        EXPECT_TRUE(menu->click(item));
        pumpEvents();
    }
};

} // namespace tavro::admintest
