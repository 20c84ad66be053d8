// Suppliers, clients and client levels: their editors, lists and type trees.

#include "../common/areas.h"
#include "../common/masterforms.h"

#include "tavro/core/billno.h"
#include "tavro/core/rights.h"
#include "tavro/core/textdate.h"
#include "tavro/masterdata/lookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tavro::masterdata {

namespace {

// What the supplier and client editors share: code and name, type and salesman pickers, contact
// data, credit and settlement, opening balance, pinyin code of the name.
struct PartnerDesc {
    // kSupplier and kClient fill this struct by position, so a field added, removed or moved here
    // has to be matched in both of them.
    const char *className = nullptr;
    const char *caption = nullptr;
    const char *codeField = nullptr, *nameField = nullptr, *typeField = nullptr, *typeNameField = nullptr;
    const char *codeLabel = nullptr, *nameLabel = nullptr;
    const char *typeTree = nullptr;           // tree dialog class
    const char *nameMessage = nullptr, *codeMessage = nullptr;
    // Passed to NextNumericCode when the code box is left blank: 3 for suppliers, 4 for clients.
    int codeWidth;
    const char *sendAddressLabel = nullptr;
    // Column names for the credit days and credit amount, which differ between the two tables:
    // PDayMax and PAmountMax for suppliers, SDayMax and SAmountMax for clients.
    const char *dayField = nullptr, *amountField = nullptr;
    const char *priceLabel = nullptr, *openingLabel = nullptr, *countField = nullptr, *countLabel = nullptr, *sumField = nullptr, *sumLabel = nullptr;
    const char *openingPage = nullptr;
    OpeningBalanceDesc balance;
};

// Builds the whole form from a PartnerDesc: code and name in the header, then pages for contact
// data, credit and settlement, and opening balance. The overrides below supply the default type,
// the texts of the two pick boxes and the checks before saving. A derived class adds only what its
// kind of partner has on top.
class TfrmPartnerEdit : public TfrmBalanceEdit {
public:
    // The base class is constructed before m_desc, so its arguments have to come from the desc
    // parameter.
    TfrmPartnerEdit(QWidget *parent, const PartnerDesc &desc) : TfrmBalanceEdit(parent, desc.className, u(desc.caption), desc.balance), m_desc(desc)
    {
        QFormLayout *h = header();
        suidbCode = textBox(h, "suidbCode", u(desc.codeLabel), desc.codeField);
        suidbName = textBox(h, "suidbName", u(desc.nameLabel), desc.nameField);
        // textEdited fires only for typing by the user, not for setText, so loading a record does
        // not overwrite its stored pinyin code.
        connect(suidbName, &QLineEdit::textEdited, this, [this] { nameChanged(); });

        QFormLayout *basic = page(u("基  本  信  息"));
        // Neither pick box is given a field name. The record holds the number and the box shows
        // the name, so every place that changes one has to set the other by hand.
        suiedtType = pickBox(basic, "suiedtType", "suibtType", u("所属类别"), [this] { pickType(); });
        suiedtEmployee = pickBox(basic, "suiedtEmployee", "suibtEmployee", u("业务员"), [this] { pickSalesman(); });
        // Kept so that a derived class can append rows to this page, as the client editor does.
        basicPage = basic;
        textBox(basic, "suidbTelePhone", u("联系电话"), "TelePhone");
        textBox(basic, "suidbFax", u("传  真"), "Fax");
        textBox(basic, "suidbLinkMan", u("联 系 人"), "LinkMan");
        textBox(basic, "suidbMobilePhone", u("手  机"), "MobilePhone");
        textBox(basic, "suidbPostNo", u("邮    编"), "PostNo");
        textBox(basic, "suidbEmail", u("Email"), "Email");
        textBox(basic, "suidbAddress", u("通讯地址"), "Address");
        textBox(basic, "suidbSendAddress", u(desc.sendAddressLabel), "SendAddress");
        textBox(basic, "suidbUrl", u("网    址"), "Url");
        suidbPinyinCode = textBox(basic, "suidbPinyinCode", u("拼 音 码"), "PinyinCode");
        memoBox(basic, "suidbMemo", u("备   注"), "Memo");

        QFormLayout *other = page(u("其  他  信  息"));
        numberBox(other, "suidbDayMax", u("信用天数"), desc.dayField);
        numberBox(other, "suidbAmountMax", u("信用金额"), desc.amountField);
        // Created without entries because the captions differ by partner kind; the derived classes
        // fill it.
        suicmbPriceLevel = indexCombo(other, "suicmbPriceLevel", u(desc.priceLabel), "PriceLevel", {});
        suicmbAccounType = indexCombo(other, "suicmbAccounType", u("结帐类型"), "AccounType", {u("收货"), u("月结")});
        textBox(other, "suidbBankNo", u("开户银行"), "BankNo");
        textBox(other, "suidbBankAccount", u("银行帐号"), "BankAccount");

        QFormLayout *opening = page(u(desc.openingPage));
        // The Latin-1 copy is a temporary that lives until the end of this statement, so the
        // pointer is valid only during the call.
        numberBox(opening, "suidbPreAmount", u(desc.openingLabel), desc.balance.opening.toLatin1().constData());
        // The count and sum are shown for information only. The same two fields are also named in
        // the balance description that goes to the base class.
        numberBox(opening, "suidbCount", u(desc.countLabel), desc.countField)->setReadOnly(true);
        numberBox(opening, "suidbSum", u(desc.sumLabel), desc.sumField)->setReadOnly(true);

        suichkStop = checkBox(h, "suichkStop", u("停用"), "StopFlag");
    }

    QLineEdit *suidbCode = nullptr, *suidbName = nullptr, *suiedtType = nullptr, *suiedtEmployee = nullptr, *suidbPinyinCode = nullptr;
    QComboBox *suicmbPriceLevel = nullptr, *suicmbAccounType = nullptr;
    QCheckBox *suichkStop = nullptr;
    QFormLayout *basicPage = nullptr;

protected:
    // A new record starts with the type held in strTypeNOValue. With none given the field is set
    // to NULL rather than to an empty text.
    void NewRecord() override
    {
        setField(u(m_desc.typeField), strTypeNOValue.isEmpty() ? QVariant() : QVariant(strTypeNOValue));
    }

    // Fills the two pick boxes, which no field feeds. A new record shows the preset type name and
    // no salesman; an existing one shows the names read with the row. The pinyin row is hidden
    // when the organisation's pinyin flag is 0.
    void Opened() override
    {
        TfrmBalanceEdit::Opened();
        suiedtType->setText(adding() ? strTypeNameValue : text(u(m_desc.typeNameField)));
        suiedtEmployee->setText(adding() ? QString() : text(QStringLiteral("EmployeeName")));
        setRowVisible(suidbPinyinCode, Login().OrganPinyinFlag != 0);
    }

    // The pick boxes hold plain text, so without the clearing the names of the previous record
    // would stay visible.
    void Continued() override
    {
        suiedtType->clear();
        suiedtEmployee->clear();
        suidbCode->setFocus();
    }

    // The order matters: a blank code is filled in first, so that the check for an empty code sees
    // the generated one. If the name check then fails, the generated code stays in the box and is
    // not generated again on the next attempt.
    bool CheckInputs() override
    {
        // A code of blanks only counts as missing, since the text is trimmed before the test.
        if (suidbCode->text().trimmed().isEmpty()) {
            suidbCode->setText(NextNumericCode(strTableName, u(m_desc.codeField), m_desc.codeWidth));
            // setText changes only the box, so the generated code is also written to the record.
            setField(u(m_desc.codeField), suidbCode->text());
        }
        if (!Require(suidbName, u(m_desc.nameMessage)) || !Require(suidbCode, u(m_desc.codeMessage)))
            return false;
        // An empty type is stored as NULL, the same form that NewRecord uses for "no type".
        if (text(u(m_desc.typeField)).isEmpty())
            setField(u(m_desc.typeField), QVariant());
        // The supplier and client lookups filter on StopFlag=0, and in SQL a NULL never equals 0.
        // Without this default, a record saved with the box untouched could not be found by them.
        if (dtsBaseInfo.isNull(QStringLiteral("StopFlag")))
            setField(QStringLiteral("StopFlag"), 0);
        return true;
    }

    QWidget *SaveFailedFocus() const override { return suidbCode; }

private:
    // Derives the pinyin code again on each edit of the name, replacing whatever the code box
    // held. It does nothing when intEdit is 3, when the pinyin flag is 0 or when there is no
    // record to write to.
    void nameChanged()
    {
        if (intEdit == 3 || Login().OrganPinyinFlag == 0 || dtsBaseInfo.isEmpty())
            return;
        QString code;
        MakePinyinCode(suidbName->text(), Login().OrganPinyinFlag, code);
        // The name being typed goes into the record before the code's change shows the record again.
        setField(u(m_desc.nameField), suidbName->text());
        setField(QStringLiteral("PinyinCode"), code);
        suidbPinyinCode->setText(code);
    }

    // The form passes itself as the owner of the tree dialog. Cancelling returns early, so both
    // the stored number and the shown name keep their old values.
    void pickType()
    {
        PickedNode node;
        if (!PickTypeNode(QString::fromLatin1(m_desc.typeTree), this, node))
            return;
        setField(u(m_desc.typeField), node.key);
        suiedtType->setText(node.name);
    }

    void pickSalesman()
    {
        Dataset picked;
        // The empty name is looked up first, which normally matches nothing, so the employee
        // picker opens. The condition becomes "(CountermanFlag=1) And StopFlag=0 ", which limits
        // the choice to active salesmen.
        LookupOrSelectEmployee(QStringLiteral("EmployeeName"), QString(), QStringLiteral("CountermanFlag=1"), picked);
        // A cancelled picker hands back a dataset without rows, so this test covers cancelling
        // without using the return value.
        if (picked.isEmpty())
            return;
        setField(QStringLiteral("EmployeeNo"), picked.text(QStringLiteral("EmployeeNo")));
        suiedtEmployee->setText(picked.text(QStringLiteral("EmployeeName")));
    }

    // A copy of the description; the character pointers in it refer to string literals, which last
    // as long as the program.
    PartnerDesc m_desc;
};

const PartnerDesc kSupplier{"TfrmSupplierEdit", "供应商资料编辑", "SupplierCode", "SupplierName", "SupplierTypeNo", "SupplierTypeName",
                            "供应商编号", "供应商名称", "TfrmSupplierType", "供应商名称不能为空", "供应商编号不能为空", 3, "收货地址",
                            "PDayMax", "PAmountMax", "进价级别", "期初应付", "BuyCount", "采购总次数", "BuyAmount", "采购总金额",
                            "期 初  信  息",
                            {QStringLiteral("PreAmount"), QStringLiteral("NeedPay"),
                             {QStringLiteral("BuyCount"), QStringLiteral("BuyAmount"), QStringLiteral("SplusAmount"), QStringLiteral("AdvanceAmount")}}};

// typeTree has to equal the class name given to RegisterTypeTree below, including its spelling
// "TfrmClientTpye", because PickTypeNode is called with that name.
const PartnerDesc kClient{"TfrmClientEdit", "客户资料编辑", "ClientCode", "ClientName", "TypeNo", "TypeName", "客户编号", "客户名称",
                          "TfrmClientTpye", "客户名称不能为空", "客户编号不能为空", 4, "送货地址", "SDayMax", "SAmountMax", "售价级别",
                          "期初应收", "SaleCount", "销售总次数", "SaleAmount", "销售总金额", "期  初  信  息",
                          {QStringLiteral("PreAmount"), QStringLiteral("NeedRecive"),
                           {QStringLiteral("SaleCount"), QStringLiteral("SaleAmount"), QStringLiteral("SplusAmount"), QStringLiteral("AdvanceAmount")}}};

class TfrmSupplierEdit : public TfrmPartnerEdit {
public:
    explicit TfrmSupplierEdit(QWidget *parent) : TfrmPartnerEdit(parent, kSupplier)
    {
        // The blank first entry keeps position and level equal: level 1 is the entry at index 1.
        suicmbPriceLevel->addItems({u(" "), u("进价级别1"), u("进价级别2"), u("进价级别3"), u("进价级别4")});
    }
};

// Adds the client's own rows to the shared form: legal person and client level on the basic page,
// a further page of classifications, and the new-client mark in the header. The lookup boxes are
// created empty here and get their choices in Opened.
class TfrmClientEdit : public TfrmPartnerEdit {
public:
    explicit TfrmClientEdit(QWidget *parent) : TfrmPartnerEdit(parent, kClient)
    {
        textBox(basicPage, "suidbLegMan", u("法  人"), "LegMan");
        suidbClientLevel = lookupCombo(basicPage, "suidbClientLevel", u("客户等级"), "ClientLevelNo");
        QFormLayout *detail = page(u("详细信息"));
        suidbSource = lookupCombo(detail, "suidbSource", u("客户来源"), "KHSoureceNo");
        suidbStatus = lookupCombo(detail, "suidbStatus", u("客户状态"), "KHStatusNo");
        suidbCredit = lookupCombo(detail, "suidbCredit", u("信用等级"), "CreditNo");
        suidbKind = lookupCombo(detail, "suidbKind", u("客户类型"), "ClientKindNo");
        suidbIndustry = lookupCombo(detail, "suidbIndustry", u("行业类型"), "IndustryNo");
        memoBox(detail, "suidbDemand", u("需求描述"), "Demand");
        checkBox(header(), "suichkNew", u("新客户"), "NewFlag");
    }

    DbLookupCombo *suidbClientLevel = nullptr, *suidbSource = nullptr, *suidbStatus = nullptr, *suidbCredit = nullptr, *suidbKind = nullptr, *suidbIndustry = nullptr;

protected:
    void Opened() override
    {
        TfrmPartnerEdit::Opened();
        // With price type 4 the same PriceLevel field is presented as a discount level, so the
        // label and the entries change together while the stored number keeps its position.
        const bool discount = Login().AccSGetPriceType == 4;
        if (QWidget *label = labelOf(suicmbPriceLevel))
            if (auto *l = qobject_cast<QLabel *>(label))
                l->setText(discount ? u("折扣级别") : u("售价级别"));
        // Read before clear(), which resets the index to -1; it is the fallback when there is no
        // record to take the level from.
        const int level = suicmbPriceLevel->currentIndex();
        suicmbPriceLevel->clear();
        if (discount)
            suicmbPriceLevel->addItems({u(" "), u("折扣级别一"), u("折扣级别二"), u("折扣级别三"), u("折扣级别四")});
        else
            suicmbPriceLevel->addItems({u(" "), u("销价级别1"), u("销价级别2"), u("销价级别3"), u("销价级别4")});
        // The entries were just rebuilt, so the selection has to be set again: a PriceLevel of 2
        // selects the third entry, the second real level after the blank one.
        suicmbPriceLevel->setCurrentIndex(dtsBaseInfo.isEmpty() ? qMax(0, level) : dtsBaseInfo.toInt(QStringLiteral("PriceLevel")));
        // The choices are queried on opening rather than in the constructor, so a level added in
        // the meantime appears the next time the form is opened.
        suidbClientLevel->setList(SharedConnection(), QStringLiteral("Select * From JBClientLevel"), QStringLiteral("ClientLevelNo"), QStringLiteral("LevelName"));
        suidbSource->setList(SharedConnection(), QStringLiteral("Select*From KHBSourece"), QStringLiteral("KHSoureceNo"), QStringLiteral("KHSoureceName"));
        suidbStatus->setList(SharedConnection(), QStringLiteral("Select*From KHBStatus"), QStringLiteral("KHStatusNo"), QStringLiteral("KHStatusNAme"));
        suidbCredit->setList(SharedConnection(), QStringLiteral("Select*From KHBCreditLevel"), QStringLiteral("CreditNo"), QStringLiteral("CreaditNAme"));
        suidbKind->setList(SharedConnection(), QStringLiteral("Select*From KHBClientKind"), QStringLiteral("ClientKindNo"), QStringLiteral("ClientKindName"));
        suidbIndustry->setList(SharedConnection(), QStringLiteral("Select*From KHBIndustry"), QStringLiteral("IndustryNo"), QStringLiteral("IndustryName"));
    }

    // The creator owns a new client from the moment it exists: granted inside the saving
    // transaction, so a client is never saved without its owner.
    void AfterRowSaved(Connection &conn, bool wasNew) override
    {
        TfrmPartnerEdit::AfterRowSaved(conn, wasNew);
        // Saving changes to an existing client grants nothing, and neither does a save without a
        // client key or a current user number.
        if (wasNew && !strKeyValue.isEmpty() && !Login().CurrentUserNo.isEmpty())
            SetClientOperatorRight(strKeyValue, Login().CurrentUserNo, false);
    }
};

class TfrmClientLevelEdit : public TfrmMasterEdit {
public:
    explicit TfrmClientLevelEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmClientLevelEdit", u("客户等级编辑"))
    {
        suidbCode = textBox(header(), "suidbLevelCode", u("级别编号"), "LevelCode");
        suidbName = textBox(header(), "suidbLevelName", u("级别名称"), "LevelName");
    }
    QLineEdit *suidbCode = nullptr, *suidbName = nullptr;

protected:
    bool CheckInputs() override
    {
        // The checks run left to right and stop at the first failure, so the name is not looked at
        // until a code is present. Unlike the partner editors, this form does not generate a
        // missing code.
        return Require(suidbCode, u("级别编号不能为空")) && Require(suidbName, u("级别名称不能为空"));
    }
    QWidget *SaveFailedFocus() const override { return suidbCode; }
    void Continued() override { suidbCode->setFocus(); }
};

} // namespace

void RegisterPartnerForms(core::FormRegistry &registry)
{
    // The name given here is the one the picker descriptions carry as editorClass. This has to run
    // before a supplier or client picker is constructed, because the picker asks for its editor in
    // its constructor.
    RegisterPickerEditor(QStringLiteral("TfrmSupplierEdit"), [](QWidget *owner) { return new TfrmSupplierEdit(owner); });
    RegisterPickerEditor(QStringLiteral("TfrmClientEdit"), [](QWidget *owner) { return new TfrmClientEdit(owner); });
    RegisterPickerEditor(QStringLiteral("TfrmClientLevelEdit"), [](QWidget *owner) { return new TfrmClientLevelEdit(owner); });

    ListDesc suppliers = MakeList("TfrmSupplierInfo", "供应商资料", "SQLSupplier", "JBSupplier", "SupplierNo", "TfrmSupplierEdit");
    // The type table and its columns repeat those of the supplier picker in lookup.cpp; a change
    // to the type table has to be made in both places.
    suppliers.typeTable = QStringLiteral("JBSupplierType");
    suppliers.typeKey = QStringLiteral("SupplierTypeNo");
    suppliers.typeCode = QStringLiteral("SupplierTypeCode");
    suppliers.typeName = QStringLiteral("SupplierTypeName");
    suppliers.rootCaption = u("供应商类别");
    suppliers.quickCodeField = QStringLiteral("SupplierCode");
    suppliers.quickNameField = QStringLiteral("SupplierName");
    suppliers.quickCodeLabel = u("供应商编号：");
    suppliers.quickNameLabel = u("供应商名称：");
    suppliers.reports = Captions({"采购订单汇总表", "采购订单明细表", "采购退回单汇总表", "采购退回单明细表", "-", "采购入库单汇总表",
                                  "采购入库单明细表", "-", "供应商采购汇总表", "供应商采购明细表", "-", "应付款汇总表", "应付款明细表",
                                  "供应商欠款统计"});
    RegisterList(registry, suppliers);

    ListDesc clients = MakeList("TfrmClientInfo", "客户资料", "SQLClient", "JBClient", "ClientNo", "TfrmClientEdit");
    // The client type columns are plain TypeNo, TypeCode and TypeName, without the prefix that the
    // supplier type columns have.
    clients.typeTable = QStringLiteral("JBClientType");
    clients.typeKey = QStringLiteral("TypeNo");
    clients.typeCode = QStringLiteral("TypeCode");
    clients.typeName = QStringLiteral("TypeName");
    clients.rootCaption = u("客户类别");
    clients.quickCodeField = QStringLiteral("ClientCode");
    clients.quickNameField = QStringLiteral("ClientName");
    clients.quickCodeLabel = u("客户编号：");
    clients.quickNameLabel = u("客户名称：");
    clients.reports = Captions({"销售订单汇总表", "销售订单明细表", "销售退回单汇总表", "销售退回单明细表", "-", "销售出库单汇总表",
                                "销售出库单明细表", "-", "客户销售汇总表", "客户销售明细表", "客户销售毛利汇总表", "-", "应收款汇总表",
                                "应收款明细表", "客户催款统计"});
    RegisterList(registry, clients);

    RegisterList(registry, MakeList("TfrmClientLevelInfo", "客户级别资料", "SQLClientLevel", "JBClientLevel", "ClientLevelNo", "TfrmClientLevelEdit"));

    // Registered under the class name that kSupplier carries as typeTree, so the supplier editor's
    // type button opens this tree.
    RegisterTypeTree(registry, {QStringLiteral("TfrmSupplierType"), u("供应商类别"), QStringLiteral("JBSupplierType"), QStringLiteral("SupplierTypeNo"),
                      QStringLiteral("SupplierTypeCode"), QStringLiteral("SupplierTypeName"), QStringLiteral("TfrmSupplierTypeEdit"),
                      u("供应商类别编辑")});
    RegisterTypeTree(registry, {QStringLiteral("TfrmClientTpye"), u("客户类别"), QStringLiteral("JBClientType"), QStringLiteral("TypeNo"),
                      QStringLiteral("TypeCode"), QStringLiteral("TypeName"), QStringLiteral("TfrmClientTypEdit"), u("客户类别编辑")});
}

} // namespace tavro::masterdata
