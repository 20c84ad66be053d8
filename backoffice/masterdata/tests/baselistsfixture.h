#pragma once

// An account set as the program ships it (schema, module SQL, modules and query fields), the
// master-data forms registered, and a plain operator "op1" (01) holding the rights a test grants
// on the shipped modules. Editors are driven shown but not modal.

#include "coretestsupport.h"
#include "masterdatatest.h"

#include "tavro/core/baseinfo.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/masterdata/registerforms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace tavro::mdtest {

class BaseListsFixture : public coretest::SessionTest {
protected:
    StartSet startSet() const override { return StartSet::Modules; }

    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        loadShippedModules();
        masterdata::registerForms(core::formRegistry());
        core::Login() = core::LoginState{};
        core::Login().OrganCode = QStringLiteral("0001");
        db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('900','admin','管理员','',1)"));
        db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('01','op1','张三','',0)"));
        loginOp1();
    }

    void TearDown() override
    {
        core::Login() = core::LoginState{};
        SessionTest::TearDown();
    }

    static void loginOp1()
    {
        core::Login().CurrentUserNo = QStringLiteral("01");
        core::Login().CurrentUserCode = QStringLiteral("op1");
        core::Login().CurrentUserName = QStringLiteral("张三");
    }

    // Grants the operator the right types (01 view, 02 add, 03 edit, 04 delete) on a shipped module.
    void grant(const QString &moduleNo, const QStringList &types = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")},
               const QString &user = QStringLiteral("01"))
    {
        const QString id = db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo=?"), Params{moduleNo}).toString();
        ASSERT_FALSE(id.isEmpty()) << moduleNo.toStdString();
        for (const QString &t : types)
            db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES (?,?,?)"), Params{user, id, t});
    }

    QVariant scalar(const QString &sql, const Params &params = {}) { return db().scalar(sql, params); }

    // An editor of a class, set up as its list does (add: mode 1, edit: mode 2 with the key), shown.
    core::TfrmRootSet *openEditor(const QString &editorClass, const QString &table, const QString &key, const QString &moduleSql,
                                  int mode, const QString &keyValue = {})
    {
        core::TfrmRootSet *editor = masterdata::CreatePickerEditor(editorClass, nullptr);
        EXPECT_NE(editor, nullptr) << editorClass.toStdString();
        if (!editor)
            return nullptr;
        QString text = db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{moduleSql}).toString();
        editor->strTableName = table;
        editor->strTableKey = key;
        editor->strBaseSQL = sql::withCondition(text, mode == 1 ? QStringLiteral("1=2") : QStringLiteral("1=1"), db().driver().dialect());
        editor->strKeyValue = keyValue;
        editor->intEdit = mode;
        editor->setAttribute(Qt::WA_DeleteOnClose, false);
        editor->show();
        pumpEvents();
        m_editors.emplace_back(editor);
        return editor;
    }

    template <class W> static W *child(QWidget *form, const char *name)
    {
        W *w = form->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Types into an edit as the user does (its bound field follows).
    static void type(QWidget *form, const char *name, const QString &text)
    {
        QLineEdit *e = child<QLineEdit>(form, name);
        e->setText(text);
        emit e->textEdited(text);
    }
    static void chooseText(QWidget *form, const char *name, const QString &text)
    {
        QComboBox *c = child<QComboBox>(form, name);
        const int at = c->findText(text);
        ASSERT_GE(at, 0) << name << " " << text.toStdString();
        c->setCurrentIndex(at);
        emit c->activated(at);
    }
    static void save(core::TfrmRootSet *editor)
    {
        editor->findChild<QToolButton *>(QStringLiteral("suibtSave"))->click();
        pumpEvents();
    }

private:
    std::vector<std::unique_ptr<core::TfrmRootSet>> m_editors;
};

} // namespace tavro::mdtest
