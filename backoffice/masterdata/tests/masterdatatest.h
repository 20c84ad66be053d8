#pragma once

// Fixtures of the master-data tests. The account database, operators, rights and the small item
// table with its type tree and module SQL come from the back-office test support (selectfixture.h); this adds a
// picker and lookups over that table, and a driver that answers pick dialogs through the modal
// runner.
#include "selectfixture.h"

#include "tavro/core/formregistry.h"
#include "tavro/masterdata/lookup.h"

#include <QLineEdit>
#include <QPointer>
#include <functional>

namespace tavro::mdtest {

using coretest::pumpEvents;
using coretest::sortedKeys;

// The item table as a master-data table: a picker like the client picker (whole-table tree,
// pinyin search) and lookups of both groups.
class LookupFixture : public coretest::SelectFixture {
protected:
    void SetUp() override
    {
        SelectFixture::SetUp();
        picker.className = QStringLiteral("TfrmSelectTstItem");
        picker.caption = QStringLiteral("选择物品");
        picker.dataSql = QStringLiteral("SQLSelectTstItem");
        picker.rightModule = QStringLiteral("frmBuyOrder");
        picker.keyField = QStringLiteral("ItemNo");
        picker.codeField = QStringLiteral("ItemCode");
        picker.nameField = QStringLiteral("ItemName");
        picker.tree = masterdata::PickerDesc::Tree::All;
        picker.typeTable = QStringLiteral("TstItemType");
        picker.typeKey = QStringLiteral("TypeNo");
        picker.typeCode = QStringLiteral("TypeCode");
        picker.typeName = QStringLiteral("TypeName");
        picker.rootCaption = QStringLiteral("物品类别");
        picker.pinyinItem = true;

        aliased.table = QStringLiteral("TstItem");
        aliased.restriction = QStringLiteral(" And a.StopFlag=0 ");
        aliased.aliased = true;
        aliased.pinyinField = QStringLiteral("PinyinCode");
        aliased.picker = &picker;

        plain.table = QStringLiteral("TstItem");
        plain.restriction = QStringLiteral(" And StopFlag=0 ");
        plain.picker = &picker;
    }

    masterdata::PickerDesc picker;
    masterdata::LookupDesc aliased;   // like suppliers, clients and goods
    masterdata::LookupDesc plain;     // like employees and cards
};

// Answers the modal pick dialogs of a test: each dialog shown is opened (its list loaded), what it
// listed is recorded, then `answer` picks the row with the key it returns, or closes the dialog
// without picking when it returns an empty key.
class PickerDriver {
public:
    struct Shown {
        QString name;          // component name of the dialog
        QString keyword;       // the keyword box as the dialog opened
        QStringList rows;      // keys listed, sorted
        QPointer<core::TfrmSelect> dialog;
    };
    using Answer = std::function<QString(core::TfrmSelect &, const Shown &)>;

    explicit PickerDriver(Answer answer) : m_answer(std::move(answer)), m_runner([this](QWidget *form) { return run(form); }) {}

    QList<Shown> shown;

private:
    int run(QWidget *form)
    {
        auto *dialog = qobject_cast<core::TfrmSelect *>(form);
        if (!dialog)
            return 0;
        dialog->show();
        pumpEvents();
        shown << Shown{dialog->objectName(), dialog->suiCodeWhere->text(), sortedKeys(dialog->dtsSelect, dialog->strTableKey), dialog};
        const QString key = m_answer(*dialog, shown.constLast());
        if (!key.isEmpty() && dialog->dtsSelect.locate(dialog->strTableKey, key))
            dialog->dbgSelectDblClick();
        else
            dialog->suibtQuitClick();
        return dialog->result();
    }

    Answer m_answer;
    core::ScopedModalRunner m_runner;
};

} // namespace tavro::mdtest
