#pragma once

#include "coretestsupport.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/commandregistry.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"
#include "tavro/database/accountdb.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <functional>
#include <memory>

namespace tavro::coretest {

// A shown main window with its MDI area and the command menu, laid out as the program does.
inline void openMainWindow(std::unique_ptr<QMainWindow> &main, QMdiArea *&area, std::unique_ptr<core::MdiAreaHost> &host,
                           core::CommandMenu *&menu)
{
    main = std::make_unique<QMainWindow>();
    main->setObjectName(QStringLiteral("frmMain"));
    area = new QMdiArea;
    main->setCentralWidget(area);
    main->resize(1000, 700);
    main->show();
    host = std::make_unique<core::MdiAreaHost>(area);
    menu = new core::CommandMenu(main.get(), *host);
}

// A list opened through its menu command; inEditor works the editor that Ctrl+A (a new row) or
// Ctrl+E (the row whose keyField is key) opens over it. Dialogs the editor opens itself are
// cancelled.
inline void inEditorOf(core::CommandMenu &menu, core::MdiAreaHost &host, const char *command, const char *list,
                       const char *keyField, const QString &key, const std::function<void(core::TfrmRootSet &)> &inEditor)
{
    ASSERT_TRUE(menu.click(QString::fromLatin1(command)));
    pumpEvents();
    auto *rows = qobject_cast<core::TfrmRootBaseInfo *>(host.findMdiForm(QString::fromLatin1(list)));
    ASSERT_NE(rows, nullptr);
    rows->DataChangedMessage();
    if (!key.isEmpty())
        ASSERT_TRUE(rows->dtsBaseData.locate(QString::fromLatin1(keyField), key));
    bool shown = false;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *editor = qobject_cast<core::TfrmRootSet *>(form);
        if (!editor || shown)
            return 0;
        shown = true;
        form->show();
        pumpEvents();
        inEditor(*editor);
        return 0;
    });
    rows->activateWindow();
    rows->setFocus();
    QTest::keyClick(rows, key.isEmpty() ? Qt::Key_A : Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(shown);
}

// Forms opened through their menu commands in the main window, by a plain operator (no system
// administrator) holding the rights the test grants.
class MainWindowTest : public SessionTest {
protected:
    void TearDown() override
    {
        if (!IsSkipped()) {
            EXPECT_EQ(messages.unread(), QStringList{}) << "boxes nobody asked for";
            for (QMdiSubWindow *w : area ? area->subWindowList() : QList<QMdiSubWindow *>())
                if (auto *f = qobject_cast<core::TfrmRoot *>(w->widget()); f && f->bSave)
                    f->bSave->setEnabled(false);  // no unsaved-data question at the end
            main.reset();
            pumpEvents();
        }
        core::Login() = core::LoginState{};
        SessionTest::TearDown();
    }

    // What a new account set ships (module SQL texts, default print templates) and a fresh
    // login numbering documents by date and serial with four digits.
    void loadShippedSet()
    {
        loadShippedModules();
        loadShippedReports();
        core::Login() = core::LoginState{};
        core::Login().AccGetBillType = 1;
        core::Login().AccOrderNoLength = 4;
    }

    // Adds the operator and logs them in.
    void logInOperator(const char *userNo, const char *code, const char *name)
    {
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES (?,?,?,'',0)", {{userNo, code, name}});
        core::LoginState &l = core::Login();
        l.CurrentUserNo = QString::fromUtf8(userNo);
        l.CurrentUserCode = QString::fromUtf8(code);
        l.CurrentUserName = QString::fromUtf8(name);
    }

    // A right of the logged-in operator.
    void grant(const char *moduleId, const char *rightType)
    {
        db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES (?, ?, ?)"),
                  Params{core::Login().CurrentUserNo, QString::fromLatin1(moduleId), QString::fromLatin1(rightType)});
    }

    void grantPriceViews() { coretest::grantPriceViews(db(), core::Login().CurrentUserNo); }

    void exec(const char *sql, const QList<QVariantList> &rows = {QVariantList{}})
    {
        for (const QVariantList &r : rows)
            db().exec(QString::fromUtf8(sql), r);
    }

    void openMainWindow() { coretest::openMainWindow(main, area, host, menu); }

    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
};

} // namespace tavro::coretest
