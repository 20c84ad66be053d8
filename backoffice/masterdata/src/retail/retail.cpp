// Member cards, shops and cashiers with their till rights.

#include "../common/areas.h"
#include "../common/masterforms.h"
#include "retail.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/modulestore.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/services/passwords.h"
#include "tavro/platform/sqltext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace tavro::masterdata {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The cashier editor makes one check box per entry. The bounds 1 and 18 are written
// out again in WriteCashierRights and ReadCashierRights, so a nineteenth entry would be neither
// stored nor read until both are changed.
const QList<CashierRight> &CashierRights()
{
    static const QList<CashierRight> rights = {
        {1, "suichkCurrClass", "前台当班"},     {2, "suichkChangeClass", "前台交班"},   {3, "suichkSale", "前台销售"},
        {4, "siuchkQrySale", "零售查询"},       {5, "suiChkChangePWd", "修改密码"},     {6, "suichkSysSet", "参数设置"},
        {7, "suichkQryGoods", "浏览商品"},      {8, "suichkDiscount", "打折"},          {9, "suichkChangePrice", "改售价"},
        {10, "suichkReturn", "退货"},           {11, "suichkGive", "赠送"},             {12, "suichkAdd", "充减积分"},
        {13, "suichkOpenBox", "取钱箱款"},      {14, "suichkQryVIPCards", "浏览会员资料"}, {15, "suichkAdjustAmount", "抹零"},
        {16, "suiChkADDAmount", "储值卡冲值"},  {17, "suiChkChangeCardPsw", "修改卡密码"}, {18, "siuchkQryStore", "查看库存"},
    };
    return rights;
}

void WriteCashierRights(Connection &conn, const QString &cashierNo, const QList<int> &rightIds)
{
    Transaction t(conn);
    // The old rights go first, so an empty rightIds leaves the cashier with none. The commit comes
    // after the last insert; an exception on the way leaves the function without reaching it.
    conn.exec(QStringLiteral("DELETE FROM QTCashierRight WHERE CashierNo=?"), Params{cashierNo});
    Connection::Statement insert(conn, QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES (?,?)"));
    QList<int> written;
    for (int id : rightIds) {
        // For example, the list 3, 3, 19, 5 writes 3 and 5: the second 3 is already in written,
        // and 19 is above the range.
        if (id < 1 || id > 18 || written.contains(id))
            continue;
        insert.exec(Params{cashierNo, id});
        written << id;
    }
    t.commit();
}

QList<int> ReadCashierRights(Connection &conn, const QString &cashierNo)
{
    const Dataset rows = conn.query(QStringLiteral("SELECT RightID FROM QTCashierRight WHERE CashierNo=? ORDER BY RightID"), Params{cashierNo});
    QList<int> out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const int id = rows.value(r, 0).toInt();
        // Rows outside the range are passed over here but stay in the table until the next
        // WriteCashierRights deletes them.
        if (id >= 1 && id <= 18)
            out << id;
    }
    return out;
}

// The first rule that fails decides the message, so the order of the checks is also the order in
// which the user meets them. TfrmCardsInfoEdit::CheckInputs compares these texts to choose the
// dialog and the focus; a reworded message must be changed there as well.
QString CheckCard(const CardValues &card)
{
    if (card.code.trimmed().isEmpty())
        return u("卡编号不能为空");
    if (card.cardType.trimmed().isEmpty())
        return u("卡类型不能为空");
    if (card.salesType.trimmed().isEmpty())
        return u("优惠方式不能为空");
    // The dates are compared when both are given; a card without an expiry or issue date passes.
    // Equal dates pass too.
    if (card.validUntil.isValid() && card.issued.isValid() && card.validUntil < card.issued)
        return u("有效日期不能小于发卡日期！");
    if (card.salesType.trimmed() == u("固定折扣") && card.discount.trimmed().isEmpty())
        return u("折扣率不能为空！");
    // A discount is checked whenever one is typed, not just for the fixed discount. Text that is
    // no number converts to 0 and is refused like a typed 0, while 0.85 passes.
    if (!card.discount.trimmed().isEmpty() && !(card.discount.trimmed().toDouble() > 0))
        return u("折扣率必须大于0！");
    return {};
}

namespace {

// The stored password is never shown: the box starts empty and an empty box keeps what is stored.
QString storedPassword(const QString &table, const QString &keyField, const QString &key)
{
    // A record that has no key yet has nothing stored, so the query is spared.
    if (key.isEmpty())
        return {};
    // Table and column names cannot be bound as parameters, so they pass through requireIdentifier
    // before joining the text; the key value is bound.
    return SharedConnection()
        .scalar(QStringLiteral("SELECT Password FROM ") + sql::requireIdentifier(table) + QStringLiteral(" WHERE ")
                    + sql::requireIdentifier(keyField) + QStringLiteral("=?"),
                Params{key})
        .toString();
}

// Editor of a member or stored-value card. The sales type decides whether a discount applies, and
// the card type can supply its default. Both rows of the form that depend on these choices are
// switched in showKinds, which runs on opening and after either combo changes.
class TfrmCardsInfoEdit : public TfrmMasterEdit {
public:
    explicit TfrmCardsInfoEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmCardsInfoEdit", u("会员卡/储值卡编辑"))
    {
        QFormLayout *h = header();
        suidbCode = textBox(h, "suidbCardsCode", u("卡编号"), "CardsCode");
        textBox(h, "suidbHolderNAme", u("持卡人姓名"), "HolderNAme");
        suidbCardType = textCombo(h, "suidbCardType", u("卡类型"), "CardType", {});
        suidbSalesType = textCombo(h, "suidbSalesType", u("优惠方式"), "SalesType",
                                   {QString(), u("会员价消费"), u("累计积分折扣"), u("固定折扣"), u("积分兑换礼品")});
        suidbDiscount = numberBox(h, "suidbDiscount", u("折扣率"), "Discount");
        suidbAmount = numberBox(h, "suidbAmount", u("卡内金额"), "Amount");
        // The balance is shown for information and cannot be typed here.
        suidbAmount->setReadOnly(true);
        suiedtPassword = passwordBox(h, "suiedtPassword", u("卡密码"));
        textCombo(h, "suidbSex", u("性    别"), "Sex", {QString(), u("男"), u("女")});
        suidbSendDate = dateBox(h, "suidbSendDate", u("发卡日期"), "SendDate");
        suidbBeginDate = dateBox(h, "suidbBeginDate", u("有效日期"), "BeginDate");
        dateBox(h, "suidbBirhtDate", u("生   日"), "BirhtDate");
        textBox(h, "suidbTelephone", u("电  话"), "Telephone");
        textBox(h, "suidbAddress", u("地  址"), "Address");
        textBox(h, "suidbPostNo", u("邮  编"), "PostNo");
        suidbIDCardType = textCombo(h, "suidbIDCardType", u("证件类型"), "IDCardType", {QString(), u("身份证"), u("学生证"), u("军官证")});
        textBox(h, "suidbIDCardNo", u("证件号码"), "IDCardNo");
        suidbSendOperator = textBox(h, "suidbSendOperator", u("发卡人"), "SendOperator");
        suidbTotalCount = numberBox(h, "suidbTotalSaleCount", u("消费总次数"), "TotalSaleCount");
        suidbTotalAmount = numberBox(h, "suidbTotalSaleAmount", u("消费总金额"), "TotalSaleAmount");
        memoBox(h, "suidbMemo", u("备注"), "Memo");
        checkBox(h, "suichkStop", u("停用"), "StopFlag");
        // The activated signal comes from a choice by the user and not from setCurrentIndex, so
        // fillCardTypes can refill and reselect the card type without setting off cardTypeChanged.
        // That handler queries the database and is therefore wrapped in RunGuarded; this one
        // touches just the form.
        connect(suidbSalesType, &QComboBox::activated, this, [this] { salesTypeChanged(); });
        connect(suidbCardType, &QComboBox::activated, this, [this] { RunGuarded([this] { cardTypeChanged(); }); });
    }

    QLineEdit *suidbCode = nullptr, *suidbDiscount = nullptr, *suidbAmount = nullptr, *suiedtPassword = nullptr, *suidbSendOperator = nullptr, *suidbTotalCount = nullptr, *suidbTotalAmount = nullptr;
    QComboBox *suidbCardType = nullptr, *suidbSalesType = nullptr, *suidbIDCardType = nullptr;
    TDateInput *suidbSendDate = nullptr, *suidbBeginDate = nullptr;

protected:
    void NewRecord() override
    {
        // The issue date is stored as midnight of today, without the time of day.
        setField(QStringLiteral("SendDate"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        setField(QStringLiteral("Amount"), 0);
        setField(QStringLiteral("SendOperator"), Login().CurrentUserName);
    }

    void Opened() override
    {
        // The type list is loaded before showKinds decides which rows the card needs.
        fillCardTypes();
        suiedtPassword->clear();
        // The issuer and the purchase totals are records of what happened, so they are shown but
        // disabled in every mode.
        for (QLineEdit *e : {suidbSendOperator, suidbTotalCount, suidbTotalAmount})
            e->setEnabled(false);
        showKinds();
    }

    bool CheckInputs() override
    {
        CardValues card;
        card.code = suidbCode->text();
        card.cardType = text(QStringLiteral("CardType"));
        card.salesType = text(QStringLiteral("SalesType"));
        // The condition groups as visible or fixed discount. Otherwise an empty text is passed, so
        // a value left in a hidden box cannot block the save with a message about a field the user
        // does not see.
        card.discount = suidbDiscount->isVisible() || card.salesType == u("固定折扣") ? suidbDiscount->text() : QString();
        // A null field becomes an invalid QDate, which makes CheckCard skip the date comparison.
        card.issued = dtsBaseInfo.isNull(QStringLiteral("SendDate")) ? QDate() : dtsBaseInfo.toDateTime(QStringLiteral("SendDate")).date();
        card.validUntil = dtsBaseInfo.isNull(QStringLiteral("BeginDate")) ? QDate() : dtsBaseInfo.toDateTime(QStringLiteral("BeginDate")).date();
        const QString refusal = CheckCard(card);
        if (!refusal.isEmpty()) {
            // Both discount refusals begin with the same word and get a message box; the others
            // appear as a hint.
            if (refusal.startsWith(u("折扣率")))
                ShowMessageBox(refusal, u("提示"), QMessageBox::Information);
            else
                ShowHintBox(refusal);
            // The focus goes to the field the message is about. The final else stands for the
            // discount, so a new rule in CheckCard needs its own branch here or it will send the
            // user to the discount box.
            if (refusal == u("卡编号不能为空"))
                suidbCode->setFocus();
            else if (refusal == u("卡类型不能为空"))
                suidbCardType->setFocus();
            else if (refusal == u("优惠方式不能为空"))
                suidbSalesType->setFocus();
            else if (refusal.startsWith(u("有效日期")))
                suidbBeginDate->setFocus();
            else
                suidbDiscount->setFocus();
            return false;
        }
        // An untouched check box can leave the field null; it is stored as 0, meaning the card is
        // not stopped.
        if (dtsBaseInfo.isNull(QStringLiteral("StopFlag")))
            setField(QStringLiteral("StopFlag"), 0);
        return true;
    }

    // A typed password is written after the row, because SetStoredPassword addresses the row by
    // its key. With an empty box a new card gets an empty password, while an existing card is not
    // touched.
    void AfterRowSaved(Connection &conn, bool wasNew) override
    {
        if (!suiedtPassword->text().isEmpty())
            services::SetStoredPassword(conn, strTableName, strTableKey, strKeyValue, suiedtPassword->text());
        else if (wasNew)
            conn.exec(QStringLiteral("UPDATE QTCards SET Password='' WHERE CardNo=?"), Params{strKeyValue});
    }

    QWidget *SaveFailedFocus() const override { return suidbCode; }
    void Continued() override
    {
        // The next card starts empty of value and history: only its settings are carried over.
        for (const char *field : {"Amount", "TotalSaleCount", "TotalSaleAmount"})
            setField(QString::fromLatin1(field), 0);
        suidbCode->setFocus();
    }

private:
    void fillCardTypes()
    {
        // The chosen type is remembered before the list is emptied, so it can be selected again
        // afterwards.
        const QString current = text(QStringLiteral("CardType"));
        suidbCardType->clear();
        suidbCardType->addItem(QString());
        const Dataset types = SharedConnection().query(QStringLiteral("Select * From JBCardType"));
        for (int r = 0; r < types.rowCount(); ++r)
            suidbCardType->addItem(types.value(r, QStringLiteral("CardTypeName")).toString());
        // findText returns -1 for a type that is no longer in JBCardType; qMax turns that into 0,
        // the blank entry added first.
        suidbCardType->setCurrentIndex(qMax(0, suidbCardType->findText(current)));
    }

    void showKinds()
    {
        // The discount row belongs to the fixed discount and the balance row to the stored-value
        // card; the two are independent, so both, one or neither can show.
        const bool fixed = text(QStringLiteral("SalesType")) == u("固定折扣");
        setRowVisible(suidbDiscount, fixed);
        setRowVisible(suidbAmount, text(QStringLiteral("CardType")) == u("储值卡"));
    }

    void salesTypeChanged()
    {
        // Leaving the fixed discount clears the value in the field and in the box, so that no
        // discount is saved with a sales type that does not use it. Mode 3 changes nothing, and
        // without a row there is no field to write.
        if (text(QStringLiteral("SalesType")) != u("固定折扣") && intEdit != 3 && !dtsBaseInfo.isEmpty()) {
            setField(QStringLiteral("Discount"), QVariant());
            suidbDiscount->clear();
        }
        showKinds();
    }

    // Only a change of the card type brings the type's discount; the ID type leaves it alone.
    void cardTypeChanged()
    {
        if (intEdit == 3)
            return;
        showKinds();
        const QString type = suidbCardType->currentText();
        // Choosing the blank entry reloads the list from JBCardType, which also brings in types
        // added since the editor opened. The discount stays as it is.
        if (type.trimmed().isEmpty()) {
            fillCardTypes();
            return;
        }
        const Dataset row = SharedConnection().query(QStringLiteral("Select * From JBCardType Where CardTypeName=?"), Params{type});
        // If the type was deleted after the list was loaded, the present discount is kept.
        if (row.isEmpty())
            return;
        const QVariant discount = row.value(0, QStringLiteral("Discount"));
        // The field takes the type's discount even when it is null, so a type without one clears
        // the previous value.
        setField(QStringLiteral("Discount"), discount);
        // The box is filled unless it is hidden. Fifteen significant digits keep what the default
        // of six would round: 0.1234567 would otherwise read 0.123457.
        if (suidbDiscount->isVisible() || !suidbDiscount->isHidden())
            suidbDiscount->setText(discount.isNull() ? QString() : QString::number(discount.toDouble(), 'g', 15));
    }
};

// Adds a referenced row through that row's own editor and, only when it saved one, chooses it.
QString AddThroughEditor(QWidget *owner, const QString &editorClass, const QString &table, const QString &keyField, const QString &moduleSql)
{
    // The editor is released when this function returns, on every path, rather than living on as a
    // child of owner.
    std::unique_ptr<TfrmRootSet> owned(CreatePickerEditor(editorClass, owner));
    TfrmRootSet *editor = owned.get();
    if (!editor)
        return {};
    // The condition 1=2 matches no row, so the editor starts without an existing record; the
    // cleared key and mode 1 below go with that.
    editor->setBaseModule(moduleSql, QStringLiteral("1=2"));
    editor->strTableName = table;
    editor->strTableKey = keyField;
    editor->strKeyValue.clear();
    editor->intEdit = 1;
    editor->strTypeNOValue.clear();
    editor->strTypeNameValue.clear();
    QString saved;
    // The key is copied at the moment of the signal. If the editor saves several rows before it
    // closes, the last one is returned; with no save the result stays empty, and the callers then
    // leave their selection alone.
    QObject::connect(editor, &TfrmRootSet::DataChanged, editor, [editor, &saved] { saved = editor->strKeyValue; });
    ShowModalForm(editor);
    return saved;
}

// Editor of a shop. A shop must name its store, and a missing store can be created from here
// without leaving the form.
class TfrmShopInfoEdit : public TfrmMasterEdit {
public:
    explicit TfrmShopInfoEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmShopInfoEdit", u("零售店资料编辑"))
    {
        QFormLayout *h = header();
        suidbCode = textBox(h, "suidbShopCode", u("店代码"), "ShopCode");
        suidbName = textBox(h, "suidbShopNAme", u("店名称"), "ShopNAme");
        suidbStore = lookupCombo(h, "suidbStore", u("店仓库"), "StoreNo");
        btAddStore = new QPushButton(u("新增"), pnlBody);
        btAddStore->setObjectName(QStringLiteral("btAddStore"));
        h->addRow(QString(), btAddStore);
        checkBox(h, "suichkIsRegist", u("已使用"), "IsRegist");
        memoBox(h, "suidbMemo", u("备  注"), "Memo");
        connect(btAddStore, &QPushButton::clicked, this, [this] { RunGuarded([this] { addStore(); }); });
    }
    QLineEdit *suidbCode = nullptr, *suidbName = nullptr;
    DbLookupCombo *suidbStore = nullptr;
    QPushButton *btAddStore = nullptr;

protected:
    void Opened() override { openStores(); }
    bool CheckInputs() override
    {
        if (!Require(suidbCode, u("店代码不能为空")))
            return false;
        if (suidbCode->text().trimmed().size() > 8) {
            ShowHintBox(u("店代码长度不能大于8"));
            suidbCode->setFocus();
            return false;
        }
        if (!Require(suidbName, u("店名称不能为空")))
            return false;
        // The check reads the bound field rather than the text shown in the combo.
        if (text(QStringLiteral("StoreNo")).isEmpty()) {
            ShowHintBox(u("店仓库不能为空"));
            suidbStore->setFocus();
            return false;
        }
        if (suidbCode->text().trimmed().size() > 7) {
            ShowHintBox(u("店编号长度不能超过7位！"));
            suidbCode->setFocus();
            return false;
        }
        return true;
    }
    QWidget *SaveFailedFocus() const override { return suidbCode; }
    void Continued() override
    {
        // The list of stores is read again for the next shop, so it includes stores added
        // meanwhile.
        openStores();
        suidbCode->setFocus();
    }

private:
    void openStores() { suidbStore->setList(SharedConnection(), QStringLiteral("Select * From JBStore"), QStringLiteral("StoreNo"), QStringLiteral("StoreName")); }
    void addStore()
    {
        if (intEdit == 3)
            return;
        const QString store = AddThroughEditor(this, QStringLiteral("TfrmStoreEdit"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"),
                                               QStringLiteral("SQLStore"));
        // The list must be reloaded before choose, since the new store is not in the list loaded
        // earlier. It is reloaded after a cancelled editor too, which does no harm to the
        // selection logic: choose is then skipped.
        openStores();
        if (!store.isEmpty())
            suidbStore->choose(store);
    }
};

// Editor of a cashier with password, shop and till rights. The rights are not fields of the
// cashier's row: Opened reads them into the check boxes, and AfterRowSaved writes the ticked ones
// back through WriteCashierRights.
class TfrmCashierEdit : public TfrmMasterEdit {
public:
    explicit TfrmCashierEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmCashierEdit", u("收银员资料编辑"))
    {
        QFormLayout *h = header();
        suidbCode = textBox(h, "suidbCashierCode", u("收银员代码"), "CashierCode");
        suidbName = textBox(h, "suidbCashierName", u("收银员名称"), "CashierName");
        suiedtPassword = passwordBox(h, "suiedtPassword", u("收银员密码"));
        suidbShop = lookupCombo(h, "suidbShop", u("所属零售店"), "ShopNo");
        btAddShop = new QPushButton(u("新增"), pnlBody);
        btAddShop->setObjectName(QStringLiteral("btAddShop"));
        h->addRow(QString(), btAddShop);
        numberBox(h, "suidbPremiumRate", u("最低折扣(%)"), "PremiumRate");
        grpRights = new QGroupBox(u("收银员权限设置"), pnlBody);
        grpRights->setObjectName(QStringLiteral("grpRights"));
        auto *grid = new QGridLayout(grpRights);
        int i = 0;
        for (const CashierRight &r : CashierRights()) {
            auto *box = new QCheckBox(u(r.caption), grpRights);
            box->setObjectName(QString::fromLatin1(r.boxName));
            // This property links a box to its right; TickedRights and Opened rely on it rather
            // than on the position in the grid.
            box->setProperty("RightID", r.id);
            // Three boxes to a row: the eighth right has i = 7 and lands in row 2, column 1,
            // counted from 0.
            grid->addWidget(box, i / 3, i % 3);
            m_rights << box;
            ++i;
        }
        auto *all = new QPushButton(u("全选"), grpRights);
        all->setObjectName(QStringLiteral("btSelectAll"));
        auto *none = new QPushButton(u("全清"), grpRights);
        none->setObjectName(QStringLiteral("btClearAll"));
        // After 18 boxes i is 18, so the buttons go to row 7 and row 6 stays empty between them
        // and the last boxes in row 5.
        grid->addWidget(all, i / 3 + 1, 0);
        grid->addWidget(none, i / 3 + 1, 1);
        h->addRow(grpRights);
        connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
        connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
        connect(btAddShop, &QPushButton::clicked, this, [this] { RunGuarded([this] { addShop(); }); });
    }
    QLineEdit *suidbCode = nullptr, *suidbName = nullptr, *suiedtPassword = nullptr;
    DbLookupCombo *suidbShop = nullptr;
    QPushButton *btAddShop = nullptr;
    QGroupBox *grpRights = nullptr;

    QList<int> TickedRights() const
    {
        QList<int> out;
        for (QCheckBox *box : m_rights)
            if (box->isChecked())
                out << box->property("RightID").toInt();
        return out;
    }

protected:
    void NewRecord() override { setField(QStringLiteral("PremiumType"), 0); }

    void Opened() override
    {
        openShops();
        suiedtPassword->clear();
        // The ticks of a record shown before are cleared first, even in mode 3, where tickAll
        // would otherwise do nothing. An added cashier then starts without rights, and an existing
        // one gets those it holds.
        tickAll(false, true);
        if (!adding() && !strKeyValue.isEmpty()) {
            const QList<int> held = ReadCashierRights(SharedConnection(), strKeyValue);
            for (QCheckBox *box : m_rights)
                box->setChecked(held.contains(box->property("RightID").toInt()));
        }
    }

    bool CheckInputs() override
    {
        if (!Require(suidbCode, u("收银员代码不能为空!")) || !Require(suidbName, u("收银员名称不能为空!")))
            return false;
        // The password box is empty for an existing cashier as well, so the stored value has to be
        // looked up before an empty box can be refused. A new cashier must type one.
        const bool hasStored = !adding() && !storedPassword(strTableName, strTableKey, strKeyValue).isEmpty();
        if (suiedtPassword->text().isEmpty() && !hasStored) {
            ShowHintBox(u("密码不能为空!"));
            suiedtPassword->setFocus();
            return false;
        }
        if (text(QStringLiteral("ShopNo")).isEmpty()) {
            ShowHintBox(u("零售店不能为空!"));
            suidbShop->setFocus();
            return false;
        }
        return true;
    }

    // The row, its password and its rights in one transaction: a failed save changes none.
    void AfterRowSaved(Connection &conn, bool) override
    {
        if (!suiedtPassword->text().isEmpty())
            services::SetStoredPassword(conn, strTableName, strTableKey, strKeyValue, suiedtPassword->text());
        // The full set of ticks replaces the stored rights, so a cleared box takes that right
        // away. The row must exist by now, because strKeyValue is its key.
        WriteCashierRights(conn, strKeyValue, TickedRights());
    }

    QWidget *SaveFailedFocus() const override { return suidbCode; }
    void Continued() override
    {
        tickAll(false, true);
        openShops();
        suidbCode->setFocus();
    }

private:
    void tickAll(bool on, bool always = false)
    {
        // Mode 3 blocks the two buttons for ticking and clearing; always lets the form itself
        // reset the boxes when it loads a record.
        if (intEdit == 3 && !always)
            return;
        for (QCheckBox *box : m_rights)
            if (box->property("Tag").toInt() != 1)
                box->setChecked(on);
    }
    void openShops() { suidbShop->setList(SharedConnection(), QStringLiteral("Select * From QTShop"), QStringLiteral("ShopNo"), QStringLiteral("ShopNAme")); }
    void addShop()
    {
        if (intEdit == 3)
            return;
        const QString shop = AddThroughEditor(this, QStringLiteral("TfrmShopInfoEdit"), QStringLiteral("QTShop"), QStringLiteral("ShopNo"),
                                              QStringLiteral("SQLShopInfo"));
        // As with the stores, the list is reloaded first so that choose can find the new shop.
        openShops();
        if (!shop.isEmpty())
            suidbShop->choose(shop);
    }

    QList<QCheckBox *> m_rights;
};

// The member-card list. Opened for WeChat (FormCreateArgs::weChatCards) it lists the cards
// registered through WeChat and adds none; otherwise every other card. A card without an issuer
// counts as an ordinary card.
class TfrmCardsInfo : public TfrmMasterList {
public:
    TfrmCardsInfo(const ListDesc &desc, const FormCreateArgs &args) : TfrmMasterList(desc, args) {}

protected:
    void FormCreate() override
    {
        // The base goes first; the condition and captions set afterwards are those of this list.
        TfrmMasterList::FormCreate();
        const bool weChat = HandedWeChatCards();
        // In SQL a null issuer compared with <> gives null, which would drop the card from both
        // lists. COALESCE turns it into an empty text, so the card appears in the ordinary list.
        strWhere = weChat ? QStringLiteral(" SendOperator='微信' ") : QStringLiteral(" COALESCE(SendOperator,'')<>'微信' ");
        const QString caption = weChat ? u("微信会员卡注册资料") : u("会员卡/储值卡资料");
        setWindowTitle(caption);
        setModuleCName(caption);
        if (weChat) {
            suitbAdd->setVisible(false);
            bAdd->setVisible(false);
        }
    }
    // A condition the opener handed joins the first reading only.
    void FormShow() override
    {
        // The list's own condition is put back after the base has read the rows, so later readings
        // are again limited just by issuer.
        const QString own = strWhere;
        TakeHandedFilterWhere();
        TfrmMasterList::FormShow();
        strWhere = own;
    }
};

} // namespace

void RegisterRetailForms(core::FormRegistry &registry)
{
    RegisterPickerEditor(QStringLiteral("TfrmCardsInfoEdit"), [](QWidget *owner) { return new TfrmCardsInfoEdit(owner); });
    RegisterPickerEditor(QStringLiteral("TfrmShopInfoEdit"), [](QWidget *owner) { return new TfrmShopInfoEdit(owner); });
    RegisterPickerEditor(QStringLiteral("TfrmCashierEdit"), [](QWidget *owner) { return new TfrmCashierEdit(owner); });

    ListDesc cards = MakeList("TfrmCardsInfo", "会员卡/储值卡资料", "SQLCards", "QTCards", "CardNo", "TfrmCardsInfoEdit");
    // The quick query finds cards of every issuer, WeChat or not.
    cards.quickCodeField = QStringLiteral("CardsCode");
    cards.quickNameField = QStringLiteral("HolderNAme");
    cards.quickPhoneField = QStringLiteral("Telephone");
    cards.quickCodeLabel = u("会员卡号：");
    cards.quickNameLabel = u("会员名称：");
    cards.quickPhoneLabel = u("电话：");
    cards.quickOwnWhere = false;
    // The description is captured by value, because the window is created later, when this local
    // variable is gone. The cards are registered directly since they need their own list class.
    registry.registerForm(cards.className, [cards](const FormCreateArgs &args) -> QWidget * { return new TfrmCardsInfo(cards, args); });
    RegisterList(registry, MakeList("TfrmShopInfo", "零售店资料", "SQLShopInfo", "QTShop", "ShopNo", "TfrmShopInfoEdit"));
    ListDesc cashiers = MakeList("TfrmCashierInfo", "收银员资料", "SQLCashier", "QTCashier", "CashierNo", "TfrmCashierEdit");
    // QTCashierRight holds rows under the same CashierNo, written by WriteCashierRights.
    cashiers.dependentTables = {QStringLiteral("QTCashierRight")};
    RegisterList(registry, cashiers);
}

} // namespace tavro::masterdata
