#pragma once

// Retail windows on a fresh account set with the shipped modules and module SQL, opened through
// their menu commands by a plain operator holding the rights a test grants.
#include "coretestsupport.h"
#include "mainwindowfixture.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/formregistry.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/retail/registerforms.h"
#include "tavro/test/booksbalance.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QToolButton>
#include <functional>
#include <initializer_list>

namespace tavro::retailtest {

using coretest::pumpEvents;

class RetailFixture : public coretest::MainWindowTest {
protected:
    StartSet startSet() const override { return StartSet::Shipped; }

    // Every case ends with the books-balance check; a case that wrote rows of its own which no
    // posting made says why it is left out.
    void TearDown() override
    {
        if (!IsSkipped() && m_booksUnchecked.isEmpty())
            EXPECT_BOOKS_BALANCE(db());
        MainWindowTest::TearDown();
    }
    void booksNeedNotBalance(const char *why) { m_booksUnchecked = QString::fromUtf8(why); }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped())
            return;
        loadShippedSet();
        core::Login().OrganCode = QStringLiteral("0001");
        logInOperator("01", "op1", "张三");
        masterdata::registerForms(core::formRegistry());
        retail::registerForms(core::formRegistry());
        openMainWindow();
    }

    // Every right type of the shipped module.
    void grantAll(const char *moduleNo)
    {
        const QString id = db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo=?"), Params{QString::fromLatin1(moduleNo)}).toString();
        ASSERT_FALSE(id.isEmpty()) << moduleNo;
        for (const char *type : {"01", "02", "03", "04"})
            grant(id.toLatin1().constData(), type);
    }

    // The list a menu command opened.
    core::TfrmRootBaseInfo *openList(const char *command, const char *module)
    {
        EXPECT_TRUE(menu->click(QString::fromLatin1(command)));
        pumpEvents();
        return qobject_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QString::fromLatin1(module)));
    }

    // Runs action; each modal form shown meanwhile is shown and handed to script.
    static void withModal(const std::function<void()> &action, const std::function<void(QWidget *)> &script)
    {
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            script(form);
            pumpEvents();
            return 0;
        });
        action();
        pumpEvents();
    }

    static void type(QWidget *form, const char *name, const QString &text)
    {
        auto *e = form->findChild<QLineEdit *>(QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        e->setText(text);
        emit e->textEdited(text);
    }
    static void save(QWidget *editor)
    {
        editor->findChild<QToolButton *>(QStringLiteral("suibtSave"))->click();
        pumpEvents();
    }
    double num(const QString &sql, const Params &p = {}) { return db().scalar(sql, p).toDouble(); }

    // Every row of the tables, as sorted text: equal snapshots mean nothing changed.
    QStringList snapshot(std::initializer_list<const char *> tables)
    {
        QStringList out;
        for (const char *t : tables) {
            const Dataset rows = db().query(QStringLiteral("SELECT * FROM ") + QLatin1String(t));
            for (int r = 0; r < rows.rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < rows.fieldCount(); ++c)
                    cells << rows.value(r, c).toString();
                out << QLatin1String(t) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
            }
        }
        out.sort();
        return out;
    }

private:
    QString m_booksUnchecked;
};

} // namespace tavro::retailtest
