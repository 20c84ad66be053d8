#pragma once

#include "rightsfixture.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace tavro::coretest {

// The operators and rights of RightsFixture, the shipped module store, organisation flag 1111 and
// the administrator logged in. Forms opened through openForm are deleted at the end; modal forms
// run through runModal.
class BaseInfoFixture : public RightsFixture {
protected:
    StartSet startSet() const override { return StartSet::Modules; }

    void SetUp() override
    {
        RightsFixture::SetUp();
        if (IsSkipped())
            return;
        loadShippedModules();
        core::Login().OrganCode = QStringLiteral("1111");
        loginAdmin();
    }

    void TearDown() override
    {
        for (QPointer<QWidget> &w : m_forms)
            delete w.data();
        m_forms.clear();
        pumpEvents();
        RightsFixture::TearDown();
    }

    // A form shown as the user would see it (its set-up runs); deleted at the end of the test.
    template <class Form> Form *openForm(QWidget *parent = nullptr) { return openFormWith<Form>(parent); }
    // The same, the form given what an opener hands it.
    template <class Form, class Args> Form *openFormWith(const Args &args)
    {
        auto *form = new Form(args);
        m_forms.emplace_back(form);
        form->show();
        pumpEvents();
        return form;
    }

    // Every modal form shown meanwhile is shown (so its set-up runs), handed to script and closed
    // unless the script closed it. Nested modal forms run through the same script.
    static core::ScopedModalRunner runModal(std::function<void(QWidget *)> script)
    {
        return core::ScopedModalRunner([script](QWidget *form) {
            form->show();
            pumpEvents();
            script(form);
            if (form->isVisible())
                form->close();
            pumpEvents();
            return 0;
        });
    }

    // A table whose deletes the database refuses, as it refuses rows other rows still refer to.
    void refuseDeletes(const QString &table)
    {
        if (engine() == tavro::test::Engine::SQLite) {
            db().exec(QStringLiteral("CREATE TRIGGER TR_%1_NoDelete BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'in use'); END").arg(table));
        } else {
            db().exec(QStringLiteral("CREATE FUNCTION F_%1_NoDelete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'in use'; END $$ LANGUAGE plpgsql")
                          .arg(table));
            db().exec(QStringLiteral("CREATE TRIGGER TR_%1_NoDelete BEFORE DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION F_%1_NoDelete()").arg(table));
        }
    }

    // One row of the condition dialog: a text field compared with value, joined by "或者".
    static void addConditionRow(Dataset &rows, const QString &field, const QString &op, const QString &value)
    {
        rows.append();
        rows.setValue(QStringLiteral("FieldsName"), field);
        rows.setValue(QStringLiteral("CFieldName"), field);
        rows.setValue(QStringLiteral("DataType"), 1);
        rows.setValue(QStringLiteral("TypeValue"), 1);
        rows.setValue(QStringLiteral("Operator"), op);
        rows.setValue(QStringLiteral("AndOr"), QStringLiteral("或者"));
        rows.setValue(QStringLiteral("CValue1"), value);
        rows.setValue(QStringLiteral("CValue"), value);
        rows.post();
    }

    QStringList userLog(const QString &containing)
    {
        Dataset rows = db().query(QStringLiteral("SELECT ActionContent FROM XTUserLog WHERE ActionContent LIKE ? ORDER BY LogID"),
                                  Params{QLatin1Char('%') + containing + QLatin1Char('%')});
        QStringList out;
        for (rows.first(); !rows.eof(); rows.next())
            out << rows.text(QStringLiteral("ActionContent"));
        return out;
    }

private:
    std::vector<QPointer<QWidget>> m_forms;
};

} // namespace tavro::coretest
