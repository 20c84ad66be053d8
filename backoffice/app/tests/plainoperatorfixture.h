#pragma once

#include "accountsetsfixture.h"
#include "registerall.h"
#include "rightsfixture.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/mainform.h"
#include "tavro/core/rootform.h"
#include "tavro/core/operatorpassword.h"
#include "tavro/core/useaccount.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <memory>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

namespace tavro::apptest {

// An account set made as the program makes it, registered on the engine's server, with every
// form of the program registered and a plain operator 张三 (password "pw1") granted every right
// type of every module's group, as the rights window grants them.
class PlainOperatorTest : public coretest::AccountSetsTest {
protected:
    void SetUp() override
    {
        AccountSetsTest::SetUp();
        if (IsSkipped())
            return;
        static bool registered = false;
        if (!registered) {
            app::registerAllForms(core::formRegistry());
            registered = true;
        }
        set = addAccountSet(QStringLiteral("走查帐套"));
        addOperator(set, QStringLiteral("01"), QStringLiteral("张三"), core::HashOperatorPassword(QStringLiteral("pw1")), 0);
        openSet(set)->exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) "
                                          "SELECT '01', m.ModuleId, g.RightTypeNo FROM XTModule m JOIN XTGroupRight g ON g.GroupNo = m.GroupNo"));
    }

    // Logs an operator in through the wizard's account and login pages.
    void logIn(const QString &name = QStringLiteral("张三"), const QString &password = QStringLiteral("pw1"))
    {
        core::TfrmUseAccount w;
        w.pageControl->setCurrentIndex(1);
        w.show();
        ASSERT_TRUE(w.dtsAccount.locate(QStringLiteral("DBName"), set));
        w.suibtNext->click();
        w.suicmbName->setCurrentText(name);
        w.suidbPassWord->setText(password);
        w.suibtLogin->click();
        ASSERT_TRUE(w.Loginflag) << messages.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(core::Login().CurrentUserName, name);
        ASSERT_EQ(core::DMFM().PADOConnetion1.currentDatabase(), set);
        messages.clear();
    }

    QString set;
};

// The program's own main window, its forms as tabs, as the README's first start leaves it.
class ProgramWindowTest : public PlainOperatorTest {
protected:
    void TearDown() override
    {
        if (main)
            for (QMdiSubWindow *w : main->MDIClient->subWindowList())
                if (auto *f = qobject_cast<core::TfrmRoot *>(w->widget()); f && f->bSave)
                    f->bSave->setEnabled(false);  // no unsaved-data question at the end
        main.reset();
        coretest::pumpEvents();
        PlainOperatorTest::TearDown();
    }

    // The program's main window shown for the logged-in operator, in front.
    void showMainWindow()
    {
        main = std::make_unique<core::TfrmMain>();
        main->show();
        main->activateWindow();
        tavro::test::waitForActive(main.get());
        coretest::pumpEvents();
    }

    std::unique_ptr<core::TfrmMain> main;
};

} // namespace tavro::apptest
