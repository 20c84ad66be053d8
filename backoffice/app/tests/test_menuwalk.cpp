// A plain operator on an account set made as the program makes it, granted every right the
// shipped modules offer, opens every form command of the menu: none refuses him, none fails.
#include "coretestsupport.h"
#include "registerall.h"
#include "rightsfixture.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"
#include "tavro/database/accountdb.h"

#include <gtest/gtest.h>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "mainwindowfixture.h"

using namespace tavro;

namespace {

class MenuWalk : public coretest::AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        if (IsSkipped())
            return;
        const QString shipped = scratchDatabaseName();
        conn->useDatabase(QString());
        db::createAccountDatabase(*conn, shipped);
        core::DMFM().PADOConnetion1.close();
        core::DMFM().PADOConnetion1.open(test::paramsFor(engine(), shipped));
        static bool registered = false;
        if (!registered) {
            app::registerAllForms(core::formRegistry());
            registered = true;
        }
        db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('01','op1','张三','',0)"));
        // Every right type of every module's group, as the rights window grants them.
        db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) "
                                 "SELECT '01', m.ModuleId, g.RightTypeNo FROM XTModule m JOIN XTGroupRight g ON g.GroupNo = m.GroupNo"));
        core::Login() = core::LoginState{};
        core::Login().OrganCode = QStringLiteral("0001");
        core::Login().CurrentUserNo = QStringLiteral("01");
        core::Login().CurrentUserCode = QStringLiteral("op1");
        core::Login().CurrentUserName = QStringLiteral("张三");
    }

    void TearDown() override
    {
        core::Login() = core::LoginState{};
        AccountTest::TearDown();
    }
};

TEST_P(MenuWalk, APlainOperatorOpensEveryEnabledFormCommand)
{
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
    coretest::openMainWindow(main, area, host, menu);

    int opened = 0;
    for (const core::MenuEntry &e : core::menuEntries()) {
        if (!e.isCommand() || !e.formClass || !menu->isAvailable(e.keyText()))
            continue;
        const core::CommandMode mode = core::handlerEntry(e).mode;
        if (mode != core::CommandMode::SingleMdi && mode != core::CommandMode::NewMdi && mode != core::CommandMode::Modal)
            continue;
        SCOPED_TRACE(e.keyText().toStdString() + " " + e.formClass);
        QString shownModal;
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            shownModal = form->objectName();
            return 0;
        });
        messages.clear();
        const qsizetype before = area->subWindowList().size();
        if (!menu->click(e.keyText()))
            continue; // hidden by the set's options or disabled: nothing to open
        coretest::pumpEvents();
        const bool inWindow = area->subWindowList().size() > before;
        EXPECT_TRUE(inWindow || !shownModal.isEmpty()) << "nothing opened";
        for (const MessageBoxRequest &m : messages.shown)
            EXPECT_NE(m.text, core::TfrmRoot::NoRightMessage);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        opened += inWindow || !shownModal.isEmpty();
        for (QMdiSubWindow *w : area->subWindowList())
            core::CloseForm(w->widget());
        coretest::pumpEvents();
    }
    EXPECT_GT(opened, 20);
}

TAVRO_INSTANTIATE_ENGINES(MenuWalk);

} // namespace
