// Card levels, points discount bands and the top-ups of stored-value cards.

#include "../retailforms.h"

#include "tavro/masterdata/lookup.h"
#include "tavro/masterdata/masterforms.h"
#include "tavro/services/retail.h"

#include <QDate>
#include <QFormLayout>
#include <QLineEdit>
#include <QToolButton>

namespace tavro::retail {

using namespace tavro::masterdata;

namespace {

// A number box must hold a value greater than 0; otherwise the message box "提示" and its focus.
bool requirePositive(QLineEdit *edit, const QString &message)
{
    // Text that is no number converts to 0, so an empty box, letters, 0 and negative values are
    // all refused by this one comparison.
    if (edit->text().trimmed().toDouble() > 0)
        return true;
    ShowMessageBox(message, u("提示"), QMessageBox::Information);
    edit->setFocus();
    return false;
}

// Tests only that something was typed, so 0 passes. That matters for a lower points limit, where 0
// is a usable value.
bool requireWithBox(QLineEdit *edit, const QString &message)
{
    if (!edit->text().trimmed().isEmpty())
        return true;
    ShowMessageBox(message, u("提示"), QMessageBox::Information);
    edit->setFocus();
    return false;
}

// Editor of one card level. SystemFlag decides whether code and name may be changed; the discount
// stays outside that lock.
class TfrmCardTypeEdit : public TfrmMasterEdit {
public:
    explicit TfrmCardTypeEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmCardTypeEdit", u("会员级别设置"))
    {
        QFormLayout *h = header();
        suidbCode = textBox(h, "suidbCardTypeCode", u("编号"), "CardTypeCode");
        suidbName = textBox(h, "suidbCardTypeName", u("名称"), "CardTypeName");
        suidbDiscount = numberBox(h, "suidbDiscount", u("折扣"), "Discount");
    }
    QLineEdit *suidbCode = nullptr, *suidbName = nullptr, *suidbDiscount = nullptr;

protected:
    // The flag is written explicitly so that a new level is never taken for a system one when the
    // boxes are locked or released.
    void NewRecord() override { setField(QStringLiteral("SystemFlag"), 0); }
    // A system level keeps its code and name.
    void Opened() override
    {
        // Either condition is enough to lock the two boxes: a system level in whatever mode, or
        // mode 3 for whatever level. Both properties are set each time, so a second call can also
        // release boxes locked earlier.
        const bool system = text(QStringLiteral("SystemFlag")) == QLatin1String("1");
        for (QLineEdit *e : {suidbCode, suidbName}) {
            e->setEnabled(!system && intEdit != 3);
            e->setReadOnly(system || intEdit == 3);
        }
    }
    bool CheckInputs() override
    {
        // The chain stops at the first failed check, so the user sees one message at a time. The
        // discount is tested for presence first, which gives an empty box its own message rather
        // than the one about being greater than 0.
        return Require(suidbCode, u("编号不能为空")) && Require(suidbName, u("名称不能为空")) && Require(suidbDiscount, u("折扣不能为空"))
            && requirePositive(suidbDiscount, u("折扣率必须大于0！"));
    }
    QWidget *SaveFailedFocus() const override { return suidbCode; }
    void Continued() override
    {
        // The next level is the user's own, whatever the copied one was.
        setField(QStringLiteral("SystemFlag"), 0);
        // The locks still reflect the copied record, so they are worked out again after the flag
        // changes. Without this, a level continued from a system one would keep its code and name
        // disabled, and the focus call below would have no effect.
        Opened();
        suidbCode->setFocus();
    }
};

// Editor of one points band with its discount. The limits need only be filled in, while the
// discount must also be greater than 0.
class TfrmCardDiscountEdit : public TfrmMasterEdit {
public:
    explicit TfrmCardDiscountEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmCardDiscountEdit", u("累计积分折扣编辑"))
    {
        QFormLayout *h = header();
        suidbDownAmount = numberBox(h, "suidbDownAmount", u("积分下限"), "DownAmount");
        suidbUpAmount = numberBox(h, "suidbUpAmount", u("积分上限"), "UpAmount");
        suidbDiscount = numberBox(h, "suidbDiscount", u("折扣率(%)"), "Discount");
    }
    QLineEdit *suidbDownAmount = nullptr, *suidbUpAmount = nullptr, *suidbDiscount = nullptr;

protected:
    void NewRecord() override
    {
        // The table's defaults would show as typed values; a new band starts empty.
        for (const char *f : {"DownAmount", "UpAmount", "Discount"})
            setField(QString::fromLatin1(f), QVariant());
    }
    // Relies on NewRecord having blanked the three fields: a default value left in a box would
    // pass as typed input.
    bool CheckInputs() override
    {
        return requireWithBox(suidbDownAmount, u("积分下限不能为空！")) && requireWithBox(suidbUpAmount, u("积分上限不能为空！"))
            && requireWithBox(suidbDiscount, u("折扣不能为空！")) && requirePositive(suidbDiscount, u("折扣率必须大于0！"));
    }
    QWidget *SaveFailedFocus() const override { return suidbDownAmount; }
    void Continued() override { suidbDownAmount->setFocus(); }
};

// A top-up and the card balance it credits are written in one transaction. The card moves by the
// change of the record's amount; a record moved to another card moves its whole amount along.
class TfrmAddCardAmountEdit : public TfrmMasterEdit {
public:
    explicit TfrmAddCardAmountEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmAddCardAmountEdit", u("储值卡冲值编辑"))
    {
        QFormLayout *h = header();
        suidbCardsCode = pickBox(h, "suidbCardsCode", "btCard", u("卡编号"), [this] { chooseCard(suidbCardsCode->text().trimmed()); });
        // A code can be typed as well as picked. Typed text is only a search term until chooseCard
        // has found the card and stored its code in the record.
        suidbCardsCode->setReadOnly(false);
        // The signal comes on Enter and again when the box loses focus. The modified flag limits
        // the lookup to text the user really typed, and it is cleared before the lookup so that a
        // focus change during it does not start a second one.
        connect(suidbCardsCode, &QLineEdit::editingFinished, this, [this] {
            if (intEdit != 3 && suidbCardsCode->isModified() && !suidbCardsCode->text().trimmed().isEmpty()) {
                suidbCardsCode->setModified(false);
                RunGuarded([this] { chooseCard(suidbCardsCode->text().trimmed()); });
            }
        });
        suidbEndAmount = numberBox(h, "suidbEndAmount", u("上次卡余额"), "EndAmount");
        // This balance is filled in by chooseCard and is not for typing.
        suidbEndAmount->setReadOnly(true);
        suidbInAmount = numberBox(h, "suidbInAmount", u("冲值金额"), "InAmount");
        suidbGiveAmount = numberBox(h, "suidbGiveAmount", u("赠送金额"), "GiveAmount");
        suidbAddDate = dateBox(h, "suidbAddDate", u("冲值日期"), "AddDate");
        suidbOperator = textBox(h, "suidbOperator", u("经手人"), "Operator");
    }
    QLineEdit *suidbCardsCode = nullptr, *suidbEndAmount = nullptr, *suidbInAmount = nullptr, *suidbGiveAmount = nullptr, *suidbOperator = nullptr;
    TDateInput *suidbAddDate = nullptr;

    double fltOpenAmount = 0;   // what the stored record credited when it was opened
    QString strOpenCard;        // the card it credited then

protected:
    void NewRecord() override
    {
        setField(QStringLiteral("AddDate"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        setField(QStringLiteral("Operator"), Login().CurrentUserName);
    }
    // Sets the starting point from which the credit is measured. A new top-up starts from no card
    // and 0, so its whole amount counts; a stored one of 110 starts from 110 on its card, so
    // saving it unchanged moves nothing.
    void Opened() override
    {
        fltOpenAmount = adding() ? 0 : dtsBaseInfo.toDouble(QStringLiteral("Amount"));
        strOpenCard = adding() ? QString() : text(QStringLiteral("CardsCode"));
        suidbCardsCode->setText(text(QStringLiteral("CardsCode")));
    }
    bool CheckInputs() override
    {
        if (text(QStringLiteral("CardsCode")).isEmpty()) {
            ShowHintBox(u("卡号不能为空"));
            suidbCardsCode->setFocus();
            return false;
        }
        if (!Require(suidbInAmount, u("冲值金额不能为空")))
            return false;
        // The card is credited with payment and gift together: 100 paid and 10 given make 110. The
        // sum goes into the record before saving because AfterRowSaved reads Amount from there.
        const double amount = dtsBaseInfo.toDouble(QStringLiteral("InAmount")) + dtsBaseInfo.toDouble(QStringLiteral("GiveAmount"));
        setField(QStringLiteral("Amount"), amount);
        // Cut or moved after the card spent it, the record leaves the card owing: ask, as deleting it does.
        const QString question = services::TopUpChangeQuestion(
            services::TopUpChangeShortfall(SharedConnection(), strOpenCard, fltOpenAmount, text(QStringLiteral("CardsCode")), amount));
        // An empty question means there is nothing to ask. For example, cutting 110 to 60 moves
        // the card by -50, which a balance of 30 cannot cover; answering no then makes the check
        // fail.
        return question.isEmpty() || AskYesNo(question, QStringLiteral("询问"), QMessageBox::Information);
    }
    // Works on the connection it is handed, so that the balance changes in the same transaction as
    // the row. Afterwards the saved card and amount become the new starting point: if a new top-up
    // of 110 is saved and then raised to 130 in the same window, the second save moves 20 and not
    // 130.
    void AfterRowSaved(Connection &conn, bool) override
    {
        services::ApplyTopUpChange(conn, strOpenCard, fltOpenAmount, text(QStringLiteral("CardsCode")), dtsBaseInfo.toDouble(QStringLiteral("Amount")));
        strOpenCard = text(QStringLiteral("CardsCode"));
        fltOpenAmount = dtsBaseInfo.toDouble(QStringLiteral("Amount"));
    }
    QString SaveSucceededText() const override { return u("冲值成功"); }
    QString SaveFailedText() const override { return u("冲值失败!"); }
    QWidget *SaveFailedFocus() const override { return suidbCardsCode; }
    // AfterRowSaved has just set the starting point to the saved top-up. If it stayed, a second
    // top-up of 110 on the same card would look like no change and credit nothing.
    void Continued() override
    {
        // The next top-up credits anew: nothing of this one counts as already credited.
        fltOpenAmount = 0;
        strOpenCard.clear();
        suidbCardsCode->setFocus();
    }

private:
    // Shared by the picker button and typed codes. It always writes code and balance together, so
    // the record never pairs one card with the balance of another.
    void chooseCard(const QString &code)
    {
        Dataset card;
        // The condition admits stored-value cards only. With no card found, both fields are
        // cleared, and CheckInputs then refuses the record for its empty card number.
        LookupOrSelectCard(QStringLiteral("CardsCode"), code, u("CardType='储值卡'"), card);
        if (card.isEmpty()) {
            setField(QStringLiteral("CardsCode"), QVariant());
            setField(QStringLiteral("EndAmount"), QVariant());
        } else {
            setField(QStringLiteral("CardsCode"), card.text(QStringLiteral("CardsCode")));
            // The card's Amount is its balance and goes into EndAmount; the record's own Amount is
            // the credit, set in CheckInputs.
            setField(QStringLiteral("EndAmount"), card.value(0, QStringLiteral("Amount")));
        }
        // Replaces a typed search term with the code found, or empties the box. Setting text from
        // code also resets the modified flag, so leaving the box afterwards starts no new lookup.
        suidbCardsCode->setText(text(QStringLiteral("CardsCode")));
        refreshLookups();
        dsBaseInfo->refresh();
    }
};

} // namespace

void RegisterCardForms(core::FormRegistry &registry)
{
    // The editor names given here are repeated as the last argument of the MakeList calls below;
    // the two spellings must stay the same for a list to reach its editor.
    RegisterPickerEditor(QStringLiteral("TfrmCardTypeEdit"), [](QWidget *owner) { return new TfrmCardTypeEdit(owner); });
    RegisterPickerEditor(QStringLiteral("TfrmCardDiscountEdit"), [](QWidget *owner) { return new TfrmCardDiscountEdit(owner); });
    RegisterPickerEditor(QStringLiteral("TfrmAddCardAmountEdit"), [](QWidget *owner) { return new TfrmAddCardAmountEdit(owner); });
    RegisterList(registry, MakeList("TfrmCardType", "会员级别", "SQLCardType", "JBCardType", "CardTypeID", "TfrmCardTypeEdit"));
    RegisterList(registry, MakeList("TfrmCardDiscount", "累计积分折扣设置", "SQLCardDiscount", "QTCardDiscount", "IntegralNo", "TfrmCardDiscountEdit"));
    ListDesc topUps = MakeList("TfrmAddCardAmount", "储值卡冲值", "SQLQTAddCardAmount", "QTAddCardAmount", "AddCardNo", "TfrmAddCardAmountEdit");
    // Deleting a top-up must also take its credit off the card. The key is the record's AddCardNo,
    // and the connection handed in is the one used for the balance. Both hooks are set before the
    // list is registered.
    topUps.onDelete = [](Connection &conn, const QVariant &key) { services::TakeBackTopUp(conn, key.toString()); };
    // A top-up the card has spent leaves it owing: say how much before it goes.
    topUps.deleteQuestion = [](Connection &conn, const QVariant &key) {
        // Worked out in two steps, as when saving: first how much the card would fall short, then
        // the wording of the question.
        return services::TopUpDeletionQuestion(services::TopUpDeletionShortfall(conn, key.toString()));
    };
    RegisterList(registry, topUps);
}

} // namespace tavro::retail
