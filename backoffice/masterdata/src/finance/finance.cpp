// Finance base data: account subjects, settlement accounts and their balance kinds, expense and
// income items under their type tree, types of other receipts and issues.

#include "../common/areas.h"
#include "../common/masterforms.h"

#include "tavro/core/billno.h"
#include "tavro/core/recovery.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/widgets/radiogroup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace tavro::masterdata {

namespace {

// Hint box without moving the focus; true when text is not empty.
bool Present(const QString &text, const QString &message)
{
    // Text made of blanks only counts as missing. Unlike the Require calls, this check takes a
    // plain string, so it also serves values read from the record, such as TypeNo.
    if (!text.trimmed().isEmpty())
        return true;
    ShowHintBox(message);
    return false;
}

// Edits one settlement account on top of the balance editor, which is told to work with the fields
// BeginAmount and Amount; the third name is left empty. The account subject is chosen from a list
// that Opened fills.
class TfrmRePayEdit : public TfrmBalanceEdit {
public:
    explicit TfrmRePayEdit(QWidget *parent)
        : TfrmBalanceEdit(parent, "TfrmRePayEdit", u("结算帐户编辑"), {QStringLiteral("BeginAmount"), QStringLiteral("Amount"), {}})
    {
        QFormLayout *h = header();
        suidbCode = textBox(h, "suidbCode", u("帐户编号"), "AccSubjectCode");
        suidbName = textBox(h, "suidbName", u("帐户名称"), "AccSubjectName");
        textBox(h, "suidbBankNo", u("银行帐号"), "BankNo");
        numberBox(h, "suidbBeginAmount", u("期初金额"), "BeginAmount");
        suidbType = lookupCombo(h, "suidbType", u("会计科目"), "TypeNo");
    }
    QLineEdit *suidbCode = nullptr, *suidbName = nullptr;
    DbLookupCombo *suidbType = nullptr;

protected:
    void Opened() override
    {
        // The base class has opening work of its own, so it must still be called. The query that
        // follows goes one level deep: it finds the TypeNo of the named subject and lists the
        // subjects whose ParentNo equals it; subjects further down are not offered.
        TfrmBalanceEdit::Opened();
        // Only the subjects under "货币资金" hold cash and bank accounts.
        suidbType->setList(SharedConnection(), QStringLiteral("Select * From JBAccountObj Where ParentNo In( Select TypeNo From JBAccountObj Where TypeName='货币资金')"),
                           QStringLiteral("TypeNo"), QStringLiteral("TypeName"));
    }
    bool CheckInputs() override
    {
        // Checked in the order of the inputs, stopping at the first gap. The subject is read from
        // the record, so what counts is the stored TypeNo, not the text in the combo.
        return Present(suidbCode->text(), u("帐户编号不能为空")) && Present(suidbName->text(), u("帐户名称不能为空"))
               && Present(text(QStringLiteral("TypeNo")), u("会计科目不能为空"));
    }
    QWidget *SaveFailedFocus() const override { return suidbCode; }
    void Continued() override { suidbCode->setFocus(); }
};

// The balance kinds list edits its rows through an editor without inputs of its own.
class TfrmBalanceTypeEdit : public TfrmMasterEdit {
public:
    explicit TfrmBalanceTypeEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmBalanceTypeEdit", u("结算方式编辑")) {}
};

// Edits one expense or income item. The record stores TypeNo, while the box shows the type's name,
// which Opened, pickType and Continued keep up by hand.
class TfrmExepenseEdit : public TfrmMasterEdit {
public:
    explicit TfrmExepenseEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmExepenseEdit", u("费用项目编辑"))
    {
        QFormLayout *h = header();
        suidbCode = textBox(h, "suidbCode", u("项目编号"), "ExpenseCode");
        suidbName = textBox(h, "suidbName", u("项目名称"), "ExpenseName");
        suiedtType = pickBox(h, "suiedtType", "suibtType", u("项目类别"), [this] { pickType(); });
        memoBox(h, "suidbMemo", u("备    注"), "Memo");
    }
    QLineEdit *suidbCode = nullptr, *suidbName = nullptr, *suiedtType = nullptr;

protected:
    // With no type at hand the field becomes NULL rather than an empty string; otherwise the new
    // item starts in the type handed over.
    void NewRecord() override { setField(QStringLiteral("TypeNo"), strTypeNOValue.isEmpty() ? QVariant() : QVariant(strTypeNOValue)); }
    // A new item has no joined TypeName to read, so it shows the name that came with
    // strTypeNOValue.
    void Opened() override { suiedtType->setText(adding() ? strTypeNameValue : text(QStringLiteral("TypeName"))); }
    bool CheckInputs() override
    {
        // The type is checked through the shown name, not through TypeNo, so code that sets the
        // number must also set the text or the save is refused.
        return Require(suidbCode, u("费用编号不能为空")) && Require(suidbName, u("费用名称不能为空"))
               && Present(suiedtType->text(), u("费用项目类别不能为空"));
    }
    QWidget *SaveFailedFocus() const override { return suidbCode; }
    void Continued() override
    {
        // The box is not tied to a field and would keep the last type's name. Clearing it also
        // makes CheckInputs ask for a type again.
        suiedtType->clear();
        suidbCode->setFocus();
    }

private:
    void pickType()
    {
        PickedNode node;
        // Leaving the tree without a choice keeps the present type, both in the record and on
        // screen.
        if (!PickTypeNode(QStringLiteral("TfrmExpenseType"), this, node))
            return;
        setField(QStringLiteral("TypeNo"), node.key);
        suiedtType->setText(node.name);
    }
};

// Keys are integers (the largest + 1); no organisation code and no change number. The dialog
// stays open after a save.
class TfrmInOutTypeEdit : public TfrmMasterEdit {
public:
    explicit TfrmInOutTypeEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmInOutTypeEdit", u("其他收发货编辑"))
    {
        suidbName = textBox(header(), "suidbName", u("名    称"), "Name");
        // The order of the captions fixes what is stored, since the selected index goes into
        // InOutFlag: the receipt entry gives 0, the issue entry 1. Swapping them would reverse the
        // meaning of existing rows.
        rgInOutFlag = new TsuiRadioGroup(QStringLiteral("rgInOutFlag"), u("出入库类型"), {u("入库类 "), u("出库类")}, pnlBody);
        header()->addRow(QString(), rgInOutFlag);
        suichkContinue->hide();
        // The radio group is not created by one of the header helpers, so its link to the record
        // is made here. Changing the choice toggles two buttons, one off and one on; each time the
        // current index is read afresh, so the last write holds the new choice.
        for (QAbstractButton *b : rgInOutFlag->findChildren<QAbstractButton *>())
            connect(b, &QAbstractButton::toggled, this, [this] {
                // An index of -1 means nothing is selected, as Opened sets it for a NULL flag; it
                // must not reach the record. Nothing is written while intEdit is 3 either.
                if (rgInOutFlag->ItemIndex() >= 0 && intEdit != 3)
                    setField(QStringLiteral("InOutFlag"), rgInOutFlag->ItemIndex());
            });
    }
    QLineEdit *suidbName = nullptr;
    TsuiRadioGroup *rgInOutFlag = nullptr;

    // Replaces the save of the base class to give the row its integer key. Numbering and writing
    // share one transaction; the signal, the log and the change of mode follow only after the
    // commit.
    void IniSaveBase() override
    {
        Connection &conn = SharedConnection();
        Transaction t(conn);
        // With 7 as the largest number, a new row gets 8. A row that already has a number keeps
        // it, so saving again after a failure does not draw another one.
        if (adding() && text(QStringLiteral("STInOutTypeNo")).isEmpty())
            setField(QStringLiteral("STInOutTypeNo"), MaxIntInTable(conn, QStringLiteral("JBSTInOutType"), QStringLiteral("STInOutTypeNo")) + 1);
        // Edits still open in the current row must be posted first, so that they are included when
        // pending changes are looked for.
        if (dtsBaseInfo.state() != Dataset::State::Browse)
            dtsBaseInfo.post();
        // Kept in a variable because the answer is needed again after the changes have been
        // applied and committed.
        const bool changed = dtsBaseInfo.hasPendingChanges();
        if (changed)
            dtsBaseInfo.applyChanges(conn, strTableName, {strTableKey});
        // Committed even when nothing was written, so the transaction is properly ended before the
        // early return, which skips the signal and the log.
        t.commit();
        if (!changed)
            return;
        // Takes over the key given above, so the open dialog knows which row it now shows.
        strKeyValue = dtsBaseInfo.text(strTableKey);
        // Sent after the commit, so a list that reads the table again finds the saved row.
        emit DataChanged();
        // The wording depends on adding(), so the entry is written before intEdit is changed
        // below.
        WriteModuleLog(Login().CurrentUserName, (adding() ? u("新增完毕") : u("修改完毕")) + ModuleCName());
        intEdit = 2;
    }

protected:
    void NewRecord() override
    {
        // A new type starts as a receipt, index 0, so one of the two buttons is already selected
        // when the dialog opens.
        setField(QStringLiteral("InOutFlag"), 0);
        setField(QStringLiteral("SysFlag"), 0);
    }
    // A missing row or a NULL flag gives -1, which leaves both buttons clear instead of presenting
    // the row as a receipt.
    void Opened() override { rgInOutFlag->setItemIndex(dtsBaseInfo.isEmpty() || dtsBaseInfo.isNull(QStringLiteral("InOutFlag")) ? -1 : dtsBaseInfo.toInt(QStringLiteral("InOutFlag"))); }

    bool CheckInputs() override
    {
        if (!Require(suidbName, u("名称不能为空")))
            return false;
        // NewRecord presets the flag, so this mainly catches stored rows whose flag is NULL: the
        // user has to pick a direction before saving.
        if (dtsBaseInfo.isEmpty() || dtsBaseInfo.isNull(QStringLiteral("InOutFlag"))) {
            ShowHintBox(u("请选择出入库类型！"));
            rgInOutFlag->setFocus();
            return false;
        }
        return true;
    }
    bool StaysOpenAfterSave() const override { return true; }
};

} // namespace

void RegisterFinanceForms(core::FormRegistry &registry)
{
    RegisterPickerEditor(QStringLiteral("TfrmRePayEdit"), [](QWidget *owner) { return new TfrmRePayEdit(owner); });
    RegisterPickerEditor(QStringLiteral("TfrmBalanceTypeEdit"), [](QWidget *owner) { return new TfrmBalanceTypeEdit(owner); });
    RegisterPickerEditor(QStringLiteral("TfrmExepenseEdit"), [](QWidget *owner) { return new TfrmExepenseEdit(owner); });
    RegisterPickerEditor(QStringLiteral("TfrmInOutTypeEdit"), [](QWidget *owner) { return new TfrmInOutTypeEdit(owner); });

    // MakeList takes by position what RegisterCompanyForms sets field by field: class, caption,
    // module SQL, table, key field and editor class. Further settings are added to the returned
    // description before it is registered.
    ListDesc repay = MakeList("TfrmRePayTypeInfo", "结算帐户", "SQLRePayTypeInfo", "JBAccountDetail", "AccSubjectNo", "TfrmRePayEdit");
    repay.reports = Captions({"采购付款单汇总表", "采购付款单明细表", "-", "销售收款单汇总表", "销售收款单明细表", "-", "现金银行汇总表",
                              "现金银行明细表"});
    RegisterList(registry, repay);
    // Uses the same table and key as the settlement accounts above; the two lists differ in their
    // module SQL and editor.
    RegisterList(registry, MakeList("TfrmBalanceType", "结算方式", "SQLBalanceType", "JBAccountDetail", "AccSubjectNo", "TfrmBalanceTypeEdit"));

    ListDesc expenses = MakeList("TfrmExpenseInfo", "费用/收入项目资料", "SQLExpense", "JBExpense", "ExpenseNo", "TfrmExepenseEdit");
    expenses.typeTable = QStringLiteral("JBExpenseType");
    // TypeNo is the key of the type table and also the field in which TfrmExepenseEdit stores the
    // type of an item.
    expenses.typeKey = QStringLiteral("TypeNo");
    expenses.typeCode = QStringLiteral("TypeCode");
    expenses.typeName = QStringLiteral("TypeName");
    expenses.rootCaption = u("费用/收入类别");
    expenses.treeByLevels = true;
    expenses.reports = Captions({"采购费用单汇总表", "采购费用单明细表", "-", "销售费用单汇总表", "销售费用单明细表", "-", "其他费用单汇总表",
                                 "其他费用单明细表", "-", "费用汇总表", "费用明细表", "-", "其他收入汇总表", "其他收入明细表"});
    RegisterList(registry, expenses);
    RegisterList(registry, MakeList("TfrmInOutTypeInFo", "其他收发货类型", "SQLSTInOutType", "JBSTInOutType", "STInOutTypeNo", "TfrmInOutTypeEdit"));

    // The account subjects pass four values more than the other trees: their own captions for code
    // and name, and the Memo field with its caption.
    RegisterTypeTree(registry, {QStringLiteral("TfrmAccountObj"), u("会计科目"), QStringLiteral("JBAccountObj"), QStringLiteral("TypeNo"),
                      QStringLiteral("TypeCode"), QStringLiteral("TypeName"), QStringLiteral("TfrmAccountObjEdit"), u("会计科目编辑"),
                      u("科目编号"), u("科目名称"), QStringLiteral("Memo"), u("科目注释")});
    // pickType and the condition picker for type 25 open this tree by its class name, so the
    // string must match theirs.
    RegisterTypeTree(registry, {QStringLiteral("TfrmExpenseType"), u("费用/收入类别"), QStringLiteral("JBExpenseType"), QStringLiteral("TypeNo"),
                      QStringLiteral("TypeCode"), QStringLiteral("TypeName"), QStringLiteral("TfrmExpenseTypeEdit"), u("费用项目类别编辑")});
}

} // namespace tavro::masterdata
