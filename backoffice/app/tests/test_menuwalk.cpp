// A plain operator logs in through the account wizard to an account set made as the program makes
// it, granted every right the shipped modules offer, and opens every enabled form command of the
// menu: each opens its window and stays open, none refuses him, none shows a box.
#include "accountsetsfixture.h"
#include "mainwindowfixture.h"
#include "registerall.h"
#include "rightsfixture.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/createaccount.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/operatorpassword.h"
#include "tavro/core/rootform.h"
#include "tavro/core/useaccount.h"

#include <gtest/gtest.h>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

using namespace tavro;

namespace {

// Commands the account set's administrator alone may use: a plain operator is told so, and the
// window closes again.
const QHash<QString, QString> kAdministratorOnly = {
    {QStringLiteral("NXTAccountOptions"), QStringLiteral("对不起，只有系统管理员才有该权限！")},
};

class MenuWalk : public coretest::AccountSetsTest {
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
        // Every right type of every module's group, as the rights window grants them.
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

TEST_P(MenuWalk, APlainOperatorOpensEveryEnabledFormCommand)
{
    logIn();
    if (HasFatalFailure())
        return;
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
    coretest::openMainWindow(main, area, host, menu);

    int opened = 0;
    QStringList refusedAsExpected;
    for (const core::MenuEntry &e : core::menuEntries()) {
        if (!e.isCommand() || !e.formClass || !menu->isAvailable(e.keyText()))
            continue;
        const core::CommandMode mode = core::handlerEntry(e).mode;
        if (mode != core::CommandMode::SingleMdi && mode != core::CommandMode::NewMdi && mode != core::CommandMode::Modal)
            continue;
        SCOPED_TRACE(e.keyText().toStdString() + " " + e.formClass);
        // A modal form counts when it is still open once its show handling has run.
        QString openModal;
        core::ScopedModalRunner runner([&](QWidget *form) {
            QPointer<QWidget> guard(form);
            form->show();
            coretest::pumpEvents();
            if (guard && guard->isVisible())
                openModal = guard->objectName();
            return 0;
        });
        messages.clear();
        const qsizetype before = area->subWindowList().size();
        if (!menu->click(e.keyText()))
            continue; // hidden by the set's options: nothing to open
        coretest::pumpEvents();
        const bool inWindow = area->subWindowList().size() > before;
        if (kAdministratorOnly.contains(e.keyText())) {
            EXPECT_FALSE(inWindow || !openModal.isEmpty()) << "stayed open for a plain operator";
            EXPECT_EQ(messages.texts(), QStringList{kAdministratorOnly.value(e.keyText())});
            refusedAsExpected << e.keyText();
        } else {
            EXPECT_TRUE(inWindow || !openModal.isEmpty()) << "nothing opened";
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
            opened += inWindow || !openModal.isEmpty();
        }
        for (QMdiSubWindow *w : area->subWindowList())
            core::CloseForm(w->widget());
        coretest::pumpEvents();
    }
    EXPECT_GT(opened, 40);
    EXPECT_EQ(refusedAsExpected.size(), kAdministratorOnly.size()) << refusedAsExpected.join(QLatin1Char(',')).toStdString();
}

// What the plain operator is refused opens for the administrator, on the set he logged in to.
TEST_P(MenuWalk, TheAdministratorOpensTheAccountOptionsOfHisSet)
{
    logIn(coretest::AdminName, QString());
    if (HasFatalFailure())
        return;
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
    coretest::openMainWindow(main, area, host, menu);
    bool open = false;
    int page = -1;
    QString shownSet;
    core::ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        coretest::pumpEvents();
        auto *options = qobject_cast<core::TfrmCreateAccount *>(form);
        open = options && options->isVisible();
        if (options) {
            page = options->PageControl1->currentIndex();
            shownSet = options->dtsAccountInfo.text(QStringLiteral("DBName"));
        }
        return 0;
    });
    ASSERT_TRUE(menu->click(QStringLiteral("NXTAccountOptions")));
    EXPECT_TRUE(open);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(shownSet, set);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TAVRO_INSTANTIATE_ENGINES(MenuWalk);

} // namespace
