// The new-card window of the card browser.
#include "tavro/pos/queryforms.h"
#include "tavro/platform/numbertext.h"

#include "tavro/pos/cardissue.h"
#include "tavro/pos/serverwrite.h"
#include "tavro/pos/checkout.h"
#include "tavro/pos/posdata.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QGridLayout>
#include <QKeyEvent>

namespace tavro::pos {

using namespace tavro::formbuild;

namespace {

// The choices are compared as text, both here and in the row's SalesType field, so this must match
// the wording CardSalesTypes() offers; otherwise the discount box stays hidden and its check in
// save() is skipped.
const QString kFixedDiscount = QStringLiteral("固定折扣");
const QString kStoredValue = QStringLiteral("储值卡");

// Returns nothing so that save() can write "return refuse(...)" and stop on the same line. Focus
// moves after the message, which leaves the cashier in the field to correct.
void refuse(const QString &text, QWidget *field, bool box = false)
{
    if (box)
        ShowMessageBox(text, QStringLiteral("提示"), QMessageBox::Information);
    else
        ShowHintBox(text);
    field->setFocus();
}

} // namespace

// The dataset and the lists are filled before the edit signals are connected, so building the
// window does not itself begin a new row.
TfrmQTAddCards::TfrmQTAddCards(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmQTAddCards"));
    setWindowTitle(QStringLiteral("新会员卡/储值卡资料"));
    auto *g = new QGridLayout(this);
    // Counts caption and control pairs, two to a grid row. Pair 5, for example, lands in row 2
    // with its caption in column 2 and its control in column 3.
    int at = 0;
    const auto place = [&](const QString &caption, QWidget *control, QLabel **label = nullptr) {
        auto *l = new QLabel(caption, this);
        g->addWidget(l, at / 2, (at % 2) * 2);
        g->addWidget(control, at / 2, (at % 2) * 2 + 1);
        if (label)
            *label = l;
        ++at;
    };
    // The leading blank entry lets a choice be taken back; setChoice() stores it as null.
    const auto combo = [this](const char *name, const QStringList &items) {
        auto *c = named<QComboBox>(this, name);
        c->addItem(QString());
        c->addItems(items);
        return c;
    };
    place(QStringLiteral("卡编号"), suidbCardNo = named<QLineEdit>(this, "suidbCardNo"));
    place(QStringLiteral("持卡人姓名"), suidbHoldName = named<QLineEdit>(this, "suidbHoldName"));
    place(QStringLiteral("卡类型"), suidbCardType = combo("suidbCardType", {}));
    place(QStringLiteral("优惠方式"), suidbtDiscountType = combo("suidbtDiscountType", CardSalesTypes()));
    place(QStringLiteral("卡密码"), suidbPassword = named<QLineEdit>(this, "suidbPassword"));
    suidbPassword->setEchoMode(QLineEdit::Password);
    place(QStringLiteral("性    别"), suidbSex = combo("suidbSex", {QStringLiteral("男"), QStringLiteral("女")}));
    place(QStringLiteral("发卡日期"), siudbSendDate = named<TDateInput>(this, "siudbSendDate"));
    place(QStringLiteral("有效日期"), suidbBeginDate = named<TDateInput>(this, "suidbBeginDate"));
    place(QStringLiteral("生   日"), suidbBirthDate = named<TDateInput>(this, "suidbBirthDate"));
    place(QStringLiteral("电  话"), suidbTelePhone = named<QLineEdit>(this, "suidbTelePhone"));
    place(QStringLiteral("邮  编"), suidbPostNo = named<QLineEdit>(this, "suidbPostNo"));
    place(QStringLiteral("地  址"), suidbAddress = named<QLineEdit>(this, "suidbAddress"));
    place(QStringLiteral("证件类型"), suiDBIDCardType = combo("suiDBIDCardType", {QStringLiteral("身份证"), QStringLiteral("学生证"), QStringLiteral("军官证")}));
    place(QStringLiteral("证件号码"), suiDBIDCardNo = named<QLineEdit>(this, "suiDBIDCardNo"));
    place(QStringLiteral("发卡人"), suidbSendOperator = named<QLineEdit>(this, "suidbSendOperator"));
    suidbSendOperator->setEnabled(false);
    place(QStringLiteral("折扣率"), suidbDiscount = named<QLineEdit>(this, "suidbDiscount"), &lblDiscount);
    place(QStringLiteral("卡内金额"), suidbAmount = named<QLineEdit>(this, "suidbAmount"), &lblAmount);
    // cardTypeChanged() and salesTypeChanged() show these again when the choice calls for them.
    // save() treats a hidden box as empty, so visibility here decides what is checked and written.
    for (QWidget *w : {static_cast<QWidget *>(lblDiscount), static_cast<QWidget *>(suidbDiscount), static_cast<QWidget *>(lblAmount),
                       static_cast<QWidget *>(suidbAmount)})
        w->setVisible(false);
    suibtSave = button(this, "suibtSave", QStringLiteral("保存[F5]"), this, &TfrmQTAddCards::save);
    suibtCancel = button(this, "suibtCancel", QStringLiteral("取消[Esc]"), this, [this] { close(); });
    // With 17 pairs placed, the last one sits in row 8 and 17 / 2 + 1 puts the buttons in row 9,
    // across all four columns.
    g->addLayout(buttonRow({suibtSave, suibtCancel}), at / 2 + 1, 0, 1, 4);
    padOnDoubleClick({suidbCardNo, suidbHoldName, suidbPassword, suidbTelePhone, suidbPostNo, suidbAddress, suiDBIDCardNo, suidbDiscount,
                      suidbAmount});

    // The condition matches no card, so the result brings the columns of QTCards without a row.
    // startRow() appends the one row when editing begins.
    RunGuarded([this] { dtsBaseInfo = DMFM().conServer.query(QStringLiteral("SELECT * FROM QTCards WHERE 1=2")); });
    fillCardTypes();
    m_binder = new DataBinder(this);
    m_binder->setDataset(&dtsBaseInfo);
    // Field names must be spelled as the columns of QTCards are. The combos go to the row through
    // setChoice(), while the discount and amount boxes are read and checked in save().
    m_binder->bind(suidbCardNo, QStringLiteral("CardsCode"));
    m_binder->bind(suidbHoldName, QStringLiteral("HolderNAme"));
    m_binder->bind(suidbTelePhone, QStringLiteral("Telephone"));
    m_binder->bind(suidbPostNo, QStringLiteral("PostNo"));
    m_binder->bind(suidbAddress, QStringLiteral("Address"));
    m_binder->bind(suiDBIDCardNo, QStringLiteral("IDCardNo"));
    m_binder->bind(suidbSendOperator, QStringLiteral("SendOperator"));
    m_binder->bindDateTime(siudbSendDate, nullptr, QStringLiteral("SendDate"));
    m_binder->bindDateTime(suidbBeginDate, nullptr, QStringLiteral("BeginDate"));
    m_binder->bindDateTime(suidbBirthDate, nullptr, QStringLiteral("BirhtDate"));
    connect(m_binder, &DataBinder::fieldEdited, this, [this] { startRow(); });
    // setChoice() must run first: it makes sure there is a row, into which cardTypeChanged() then
    // writes the discount.
    connect(suidbCardType, &QComboBox::currentTextChanged, this, [this] {
        if (m_filling)
            return;
        setChoice(QStringLiteral("CardType"), suidbCardType->currentText());
        cardTypeChanged();
    });
    connect(suidbtDiscountType, &QComboBox::currentTextChanged, this, [this] {
        setChoice(QStringLiteral("SalesType"), suidbtDiscountType->currentText());
        salesTypeChanged();
    });
    connect(suidbSex, &QComboBox::currentTextChanged, this, [this](const QString &t) { setChoice(QStringLiteral("Sex"), t); });
    connect(suiDBIDCardType, &QComboBox::currentTextChanged, this, [this](const QString &t) { setChoice(QStringLiteral("IDCardType"), t); });
    // The password box stays apart from the row: the card is written with its hash.
    connect(suidbPassword, &QLineEdit::textEdited, this, [this] { startRow(); });
    connect(suidbDiscount, &QLineEdit::textEdited, this, [this] { startRow(); });
    connect(suidbAmount, &QLineEdit::textEdited, this, [this] { startRow(); });
}

TfrmQTAddCards::~TfrmQTAddCards() = default;

// Rereads the types while keeping the current choice if it is still listed. m_filling silences the
// change handler, since clearing and refilling the list would otherwise look like the cashier
// choosing a blank type.
void TfrmQTAddCards::fillCardTypes()
{
    m_filling = true;
    const QString current = suidbCardType->currentText();
    suidbCardType->clear();
    suidbCardType->addItem(QString());
    RunGuarded([this] { suidbCardType->addItems(CardTypeNames()); });
    suidbCardType->setCurrentText(current);
    m_filling = false;
}

// The new row's own values, set once when the cashier begins it.
void TfrmQTAddCards::startRow()
{
    if (dtsBaseInfo.isEmpty())
        dtsBaseInfo.append();
    // A filled SendOperator marks the row as begun. Every later edit calls this method again and
    // stops here, so the amount is not reset to 0.
    if (!dtsBaseInfo.isNull(QStringLiteral("SendOperator")))
        return;
    // The issue date may be the very field whose edit began the row, so a value already there is
    // kept.
    if (dtsBaseInfo.isNull(QStringLiteral("SendDate")))
        dtsBaseInfo.setValue(QStringLiteral("SendDate"), QDateTime(QDate::currentDate(), QTime(0, 0)));
    dtsBaseInfo.setValue(QStringLiteral("Amount"), 0.0);
    dtsBaseInfo.setValue(QStringLiteral("SendOperator"), Till().strCashierName);
    // Brings the values just set, such as the operator and issue date, into their bound boxes.
    m_binder->refresh();
}

// A blank choice becomes null rather than an empty string, so that it clears the field; save()
// then finds it missing.
void TfrmQTAddCards::setChoice(const QString &field, const QString &text)
{
    startRow();
    dtsBaseInfo.setValue(field, text.isEmpty() ? QVariant() : QVariant(text));
}

void TfrmQTAddCards::cardTypeChanged()
{
    const QString type = suidbCardType->currentText();
    lblAmount->setVisible(type == kStoredValue);
    suidbAmount->setVisible(type == kStoredValue);
    // Going back to the blank entry is also the way to reread the list of types without reopening
    // the window. The row's discount is left as it was.
    if (type.isEmpty()) {
        fillCardTypes();
        return;
    }
    // Starts as null, so a type without a discount replaces the figure of the type chosen before
    // it.
    QVariant discount;
    RunGuarded([&] { discount = CardTypeDiscount(type); });
    dtsBaseInfo.setValue(QStringLiteral("Discount"), discount);
    if (suidbDiscount->isVisible())
        suidbDiscount->setText(discount.isNull() ? QString() : numberToText(discount.toDouble()));
}

void TfrmQTAddCards::salesTypeChanged()
{
    const bool fixed = suidbtDiscountType->currentText() == kFixedDiscount;
    lblDiscount->setVisible(fixed);
    suidbDiscount->setVisible(fixed);
    if (!fixed) {
        suidbDiscount->clear();
        // In the Browse state the row is not open for editing, and the field is left alone.
        if (dtsBaseInfo.state() != Dataset::State::Browse)
            dtsBaseInfo.setValue(QStringLiteral("Discount"), QVariant());
    } else if (!dtsBaseInfo.isEmpty() && !dtsBaseInfo.isNull(QStringLiteral("Discount"))) {
        // Shows the figure the card type has already put in the row. If the type brought 88,
        // choosing the fixed discount offers 88 for the cashier to keep or change.
        suidbDiscount->setText(numberToText(dtsBaseInfo.toDouble(QStringLiteral("Discount"))));
    }
}

// The checks run from pending input through required fields and dates to figures, and the first
// failure returns before IssueCard() is called.
void TfrmQTAddCards::save()
{
    // Must come before the row is read, as it brings what is still being typed into the row. A
    // returned widget is a date box left unfinished.
    if (QWidget *bad = m_binder->commitInputs())
        return refuse(DataBinder::unfinishedDateHint(), bad);
    // With no row begun, each field reads as empty, so saving an untouched window asks for the
    // card number.
    const auto text = [this](const char *field) { return dtsBaseInfo.isEmpty() ? QString() : dtsBaseInfo.text(QLatin1String(field)).trimmed(); };
    if (text("CardsCode").isEmpty())
        return refuse(QStringLiteral("卡编号不能为空"), suidbCardNo);
    if (text("CardType").isEmpty())
        return refuse(QStringLiteral("卡类型不能为空"), suidbCardType);
    if (text("SalesType").isEmpty())
        return refuse(QStringLiteral("优惠方式不能为空"), suidbtDiscountType);
    // The validity date must lie after the issue date.
    const QDate sent = siudbSendDate->date(), valid = suidbBeginDate->date();
    // The same day is refused and the next day passes. If either date is blank, there is nothing
    // to compare.
    if (!valid.isNull() && !sent.isNull() && sent >= valid)
        return refuse(QStringLiteral("有效日期不能小于发卡日期！"), suidbBeginDate);
    const QString discountText = suidbDiscount->isVisible() ? suidbDiscount->text().trimmed() : QString();
    if (text("SalesType") == kFixedDiscount && discountText.isEmpty())
        return refuse(QStringLiteral("折扣率不能为空！"), suidbDiscount, true);
    // The discount: a percentage up to 100; the stored value: money paid in.
    double discount = 0, amount = 0;
    // The lower limit lies far below zero, which leaves a figure such as 0 or -5 to the next check
    // and its own message.
    QString fault = services::TypedFigureFault(QStringLiteral("折扣率"), discountText, discount, {-kMaxFigure, 100, false, 2});
    if (!fault.isEmpty())
        return refuse(fault, suidbDiscount, true);
    if (!discountText.isEmpty() && discount <= 0)
        return refuse(QStringLiteral("折扣率必须大于0！"), suidbDiscount, true);
    const QString amountText = suidbAmount->isVisible() ? suidbAmount->text().trimmed() : QString();
    fault = services::TypedFigureFault(QStringLiteral("卡内金额"), amountText, amount, kPaidRange);
    if (!fault.isEmpty())
        return refuse(fault, suidbAmount, true);
    // An empty or hidden box leaves the row's Discount untouched, whereas Amount is written every
    // time.
    if (!discountText.isEmpty())
        dtsBaseInfo.setValue(QStringLiteral("Discount"), discount);
    dtsBaseInfo.setValue(QStringLiteral("Amount"), amount);
    try {
        IssueCard(dtsBaseInfo, suidbPassword->text());
    } catch (const WriteRefused &e) {
        // The server lost or the set under a restore: told as the till tells such a loss (and,
        // from the sale screen, gone offline), the card's words first.
        ShowError(e);
        // Puts the row back into editing so the cashier can correct it and save again with
        // everything still entered.
        dtsBaseInfo.edit();
        return;
    } catch (const UserError &e) {
        // The window's own refusals as they are; a database's failure with its reason.
        const QString told = e.text();
        // These two texts are matched word for word. If the wording thrown while issuing changes,
        // the message gains the general failure prefix.
        ShowErrorBox(told == QStringLiteral("保存失败，已存在相同编号") || told == QStringLiteral("新增会员必须在连网下进行！")
                         ? told
                         : QStringLiteral("保存失败，原因：") + told);
        suidbCardNo->setFocus();
        dtsBaseInfo.edit();
        return;
    }
    ShowHintBox(QStringLiteral("保存成功"));
    // Set only after the card is issued; TfrmQryCards::addCard() reads it once the window has
    // closed to decide whether to reread its list.
    blnSave = true;
    close();
}

void TfrmQTAddCards::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        save();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

} // namespace tavro::pos
