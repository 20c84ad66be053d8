// The WeChat voucher campaign and membership-card registration settings: one row each in the
// account database, then the same row replaced in the central service database.

#include "common/linkforms.h"
#include "common/logsafe.h"
#include "wechat/wechatwindows.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"
#include "tavro/links/centraldb.h"
#include "tavro/platform/dataset.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro::links {

namespace {

// News messages of exactly one article: the campaign's details are one article.
const char *const kSingleNews =
    "SELECT MsgID, WXNo, MsgName, MsgType FROM WXMsgData WHERE MsgType=3 AND MsgID IN "
    "(SELECT MsgID FROM (SELECT MsgID, COUNT(MsgID) m FROM WXNews GROUP BY MsgID HAVING COUNT(MsgID)=1) a) ORDER BY MsgID";

// A settings dialog over one row of table, kept locally and replaced centrally per public account.
class TfrmWXCampaign : public core::TfrmRootDialog {
public:
    // Lays out the form on top, the notes below it and the buttons last. The message combo is
    // created here but not placed, because each subclass adds it as a row of its own form where it
    // belongs. The table name also selects the central table in Store.
    TfrmWXCampaign(const core::FormCreateArgs &args, const QString &caption, QString table) : TfrmRootDialog(args), m_table(std::move(table))
    {
        setWindowTitle(caption);
        auto *layout = new QVBoxLayout(this);
        form = new QFormLayout;
        layout->addLayout(form);
        suidbMsgID = new QComboBox(this);
        suidbMsgID->setObjectName(QStringLiteral("suidbMsgID"));
        notes = new QVBoxLayout;
        layout->addLayout(notes);
        buttons = layout;
    }

    QComboBox *suidbMsgID = nullptr;

protected:
    // The row's columns other than WXNo and their values, in table order.
    virtual QStringList Columns() const = 0;
    // Must give as many values as Columns() gives names, in the same order: Store pairs the two by
    // position.
    virtual QVariantList Values() const = 0;
    // Shows the stored row (empty when there is none).
    virtual void ShowRow(const Dataset &row) = 0;

    // Loading waits until the dialog is shown because ShowRow is pure virtual and works on widgets
    // that the subclass constructor creates. The message combo is filled before ShowRow, so
    // subclasses need not deal with MsgID.
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        RunGuarded([this] {
            const Dataset row = core::DMFM().PADOConnetion1.query(QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" LIMIT 1"));
            FillReplyMessages(suidbMsgID, QString::fromLatin1(kSingleNews), row.isEmpty() ? QString() : row.text(QStringLiteral("MsgID")));
            ShowRow(row);
        });
    }

    void addNote(const QString &text)
    {
        auto *l = new QLabel(text, this);
        l->setWordWrap(true);
        notes->addWidget(l);
    }

    // The local row first (it stays when the central service fails), then the central copy.
    void Store()
    {
        QStringList columns = Columns();
        QVariantList values = Values();
        // WXNo goes to the front of both lists, keeping names and values in step.
        columns.prepend(QStringLiteral("WXNo"));
        values.prepend(CurrentWXNo());
        try {
            Connection &c = core::DMFM().PADOConnetion1;
            Transaction t(c);
            // For the voucher table, set joins to "WXNo=?,BeginCode=?,Amount=?,EndDate=?,MsgID=?"
            // and marks to "?,?,?,?,?". Both statements therefore bind the same five values in the
            // same order.
            QStringList set, marks;
            for (const QString &col : columns) {
                set << col + QStringLiteral("=?");
                marks << QStringLiteral("?");
            }
            // No WHERE, as the table is used as one row for the account set. A count of 0 means
            // there is none yet and leads to the INSERT.
            if (c.exec(QStringLiteral("UPDATE %1 SET %2").arg(m_table, set.join(QLatin1Char(','))), values) == 0)
                c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                       values);
            // Committed before the central write starts, so the local transaction is not open
            // while the central service is being reached.
            t.commit();
            CentralRows r;
            r.table = m_table;
            // The central table is keyed by public account, unlike the local one-row table, so
            // only this account's row is replaced.
            r.keyColumns = {QStringLiteral("WXNo")};
            r.keyValues = {CurrentWXNo()};
            r.columns = columns;
            // The central service reads dates as text in the program's date format.
            QVariantList central = values;
            // Works on a copy, so the local statements above bind real dates. 30 April 2013
            // becomes "2013-04-30"; a null date still has the QDate type and becomes an empty
            // text.
            for (QVariant &v : central)
                if (v.typeId() == QMetaType::QDate)
                    v = dateText(v.toDate());
            r.rows = {central};
            WriteCentralRows({r}, core::Login().UseSecondCentralServer);
        } catch (const std::exception &e) {
            qWarning("%s not saved: %s", qPrintable(m_table), FailureForLog(e).constData());
            ShowErrorBox(u("保存失败"));
            return;
        }
        core::CloseForm(this);
    }

    // Null when no message is selected, which is the case the save handlers refuse.
    QVariant msgId() const { return suidbMsgID->currentIndex() < 0 ? QVariant() : suidbMsgID->currentData(); }
    static QString dateText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
    // Shows the hint, moves the focus if a widget is given and returns false. The void save
    // handlers cast that result away so that they can refuse and leave in one statement.
    static bool refuse(QWidget *focus, const char *text)
    {
        ShowHintBox(u(text));
        if (focus)
            focus->setFocus();
        return false;
    }

    QFormLayout *form = nullptr;
    QVBoxLayout *notes = nullptr;
    // The dialog's outer layout, so buttons added to it land below the form and the notes.
    QVBoxLayout *buttons = nullptr;

private:
    // Becomes part of the SQL text as it stands, so it has to be a fixed table name, as both
    // subclasses pass.
    QString m_table;
};

// The voucher campaign: starting number, face value, last valid date and the news message with the
// details. It adds its fields and checks to the base class, which does the loading and storing.
class TfrmQTVoucherSet : public TfrmWXCampaign {
public:
    explicit TfrmQTVoucherSet(const core::FormCreateArgs &args) : TfrmWXCampaign(args, u("微信优惠劵设置"), QStringLiteral("QTVoucherSet"))
    {
        suidbBeginCode = new QLineEdit(this);
        suidbBeginCode->setObjectName(QStringLiteral("suidbBeginCode"));
        suidbAmount = new QLineEdit(this);
        suidbAmount->setObjectName(QStringLiteral("suidbAmount"));
        auto *money = new QDoubleValidator(suidbAmount);
        money->setLocale(QLocale::c());
        suidbAmount->setValidator(money);
        suidbEndDate = new TDateInput(this);
        suidbEndDate->setObjectName(QStringLiteral("suidbEndDate"));
        form->addRow(u("优惠劵起始号码："), suidbBeginCode);
        form->addRow(u("优惠劵面值："), suidbAmount);
        form->addRow(u("有效日期："), suidbEndDate);
        form->addRow(u("活动详情："), suidbMsgID);
        addNote(u("注意：设置好后您的用户只需在微信发送L给您的微信公众号即可获取优惠劵.优惠劵将以图文方式回复给用户。"));
        addNote(u("活动详情必须是单个新闻，请在微信回复资料中设置。"));
        suibtSave = LinkButton(this, "suibtSave", u("保存[F5]"));
        suibtCancel = LinkButton(this, "suibtCancel", u("取消[Esc]"));
        AddLinkButtons(buttons, {suibtSave, suibtCancel});
        connect(suibtSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { suibtSaveClick(); }); });
        connect(suibtCancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    QLineEdit *suidbBeginCode = nullptr, *suidbAmount = nullptr;
    TDateInput *suidbEndDate = nullptr;
    QPushButton *suibtSave = nullptr, *suibtCancel = nullptr;

    // The checks stop at the first failure, so one hint is shown at a time and the focus goes to
    // the field it is about.
    void suibtSaveClick()
    {
        // Comes first because the null check below and Values() both read this date.
        suidbEndDate->commit();
        if (suidbBeginCode->text().trimmed().isEmpty())
            return (void)refuse(suidbBeginCode, "编号不能为空");
        if (suidbAmount->text().trimmed().isEmpty())
            return (void)refuse(suidbAmount, "面值不能为空");
        if (suidbEndDate->isNull())
            return (void)refuse(suidbEndDate, "有效日期不能为空");
        // Without a public account there is no key for the central row. No field on this dialog
        // can mend that, hence no focus widget.
        if (CurrentWXNo().isEmpty())
            return (void)refuse(nullptr, "请在微信公众接口中设置微信公众ID！");
        if (msgId().isNull())
            return (void)refuse(suidbMsgID, "活动详情不能为空！");
        Store();
    }

protected:
    QStringList Columns() const override
    {
        return {QStringLiteral("BeginCode"), QStringLiteral("Amount"), QStringLiteral("EndDate"), QStringLiteral("MsgID")};
    }
    QVariantList Values() const override
    {
        return {suidbBeginCode->text().trimmed(), suidbAmount->text().trimmed().toDouble(), suidbEndDate->date(), msgId()};
    }
    void ShowRow(const Dataset &row) override
    {
        suidbBeginCode->setText(row.isEmpty() ? QString() : row.text(QStringLiteral("BeginCode")));
        // A missing amount shows as an empty field, not as 0, so the save asks for it.
        suidbAmount->setText(row.isEmpty() || row.value(QStringLiteral("Amount")).isNull() ? QString()
                                                                                           : QString::number(row.toDouble(QStringLiteral("Amount"))));
        suidbEndDate->setDate(row.isEmpty() ? QDate() : row.value(QStringLiteral("EndDate")).toDate());
    }
};

// The membership-card settings: card level, kind of discount, start date, rate and news message.
// The rate lives in m_discount and the edit box only mirrors it, because it can come from the
// stored row, from the card level or from typing.
class TfrmQTWXVipSet : public TfrmWXCampaign {
public:
    explicit TfrmQTWXVipSet(const core::FormCreateArgs &args) : TfrmWXCampaign(args, u("微信会员卡设置"), QStringLiteral("QTWXVipSet"))
    {
        suidbCardType = new QComboBox(this);
        suidbCardType->setObjectName(QStringLiteral("suidbCardType"));
        suidbtDiscountType = new QComboBox(this);
        suidbtDiscountType->setObjectName(QStringLiteral("suidbtDiscountType"));
        // The captions themselves are stored in SalesType, and findText looks them up again in
        // ShowRow. Rewording one would leave stored rows without a match, and fixedDiscount()
        // compares with the third.
        suidbtDiscountType->addItems({u("会员价消费"), u("累计积分折扣"), u("固定折扣"), u("积分兑换礼品")});
        suidbBeginDate = new TDateInput(this);
        suidbBeginDate->setObjectName(QStringLiteral("suidbBeginDate"));
        suidbDiscount = new QLineEdit(this);
        suidbDiscount->setObjectName(QStringLiteral("suidbDiscount"));
        auto *number = new QDoubleValidator(suidbDiscount);
        number->setLocale(QLocale::c());
        suidbDiscount->setValidator(number);
        form->addRow(u("卡类型："), suidbCardType);
        form->addRow(u("优惠方式"), suidbtDiscountType);
        form->addRow(u("有效日期："), suidbBeginDate);
        form->addRow(u("折扣率"), suidbDiscount);
        form->addRow(u("活动详情："), suidbMsgID);
        addNote(u("注意：设置好后您的用户只需在微信发送 VIP+手机号 给您的微信公众号即可注册会员.注册后的会员信息将以图文方式回复给用户。"));
        addNote(u("活动详情必须是单个新闻，请在微信回复资料中设置。"));
        suiButton1 = LinkButton(this, "suiButton1", u("确定"));
        suiButton2 = LinkButton(this, "suiButton2", u("取消"));
        AddLinkButtons(buttons, {suiButton1, suiButton2});
        connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
        connect(suiButton2, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
        // The activated signal comes from the operator's choice only, not from setCurrentIndex.
        // Showing a stored row therefore does not overwrite its discount with the card level's.
        connect(suidbCardType, &QComboBox::activated, this, [this] { RunGuarded([this] { suidbCardTypeChange(); }); });
        connect(suidbtDiscountType, &QComboBox::activated, this, [this] { suidbtDiscountTypeChange(); });
        // textEdited, unlike textChanged, is not sent for setText, so showDiscount() does not feed
        // its shortened text back. A rate of 0.1234567 is displayed as 0.123457 while m_discount
        // keeps the full value.
        connect(suidbDiscount, &QLineEdit::textEdited, this, [this](const QString &t) {
            bool ok = false;
            const double v = t.trimmed().toDouble(&ok);
            // Text that is no number, the empty text included, makes the rate null and not 0.
            m_discount = ok ? QVariant(v) : QVariant();
        });
    }

    QComboBox *suidbCardType = nullptr, *suidbtDiscountType = nullptr;
    TDateInput *suidbBeginDate = nullptr;
    QLineEdit *suidbDiscount = nullptr;
    QPushButton *suiButton1 = nullptr, *suiButton2 = nullptr;

    // Two kinds of refusal: a hint for the combos and a message box for the rate. Order matters,
    // as the kind of discount must be known before an empty rate can be judged.
    void suiButton1Click()
    {
        suidbBeginDate->commit();
        if (suidbCardType->currentText().trimmed().isEmpty())
            return (void)refuse(suidbCardType, "卡类型不能为空");
        if (suidbtDiscountType->currentText().trimmed().isEmpty())
            return (void)refuse(suidbtDiscountType, "优惠方式不能为空");
        const auto box = [this](const char *text) {
            ShowMessageBox(u(text), u("提示"), QMessageBox::Information);
            suidbDiscount->setFocus();
        };
        // An empty rate is refused for the fixed discount only; the other kinds may store none.
        if (fixedDiscount() && suidbDiscount->text().trimmed().isEmpty())
            return box("折扣率不能为空！");
        // Applies to every kind of discount, since choosing a card level sets a rate whatever the
        // kind is. A null rate passes, 0 and below do not.
        if (!m_discount.isNull() && m_discount.toDouble() <= 0)
            return box("折扣率必须大于0！");
        if (msgId().isNull())
            return (void)refuse(suidbMsgID, "活动详情不能为空！");
        Store();
    }

    // The card level's own discount comes with it.
    void suidbCardTypeChange()
    {
        const Dataset level = core::DMFM().PADOConnetion1.query(QStringLiteral("SELECT Discount FROM JBCardType WHERE CardTypeName=?"),
                                                                 Params{suidbCardType->currentText()});
        // A level that is not found clears the rate, so the one of the level chosen before does
        // not linger.
        m_discount = level.isEmpty() ? QVariant() : level.value(QStringLiteral("Discount"));
        showDiscount();
    }

    void suidbtDiscountTypeChange()
    {
        // Leaving the fixed discount drops the rate, since its row is about to be hidden and would
        // otherwise be saved unseen. Coming back to it starts with an empty field.
        if (!fixedDiscount())
            m_discount = QVariant();
        showDiscount();
    }

protected:
    QStringList Columns() const override
    {
        return {QStringLiteral("CardType"), QStringLiteral("SalesType"), QStringLiteral("BeginDate"), QStringLiteral("Discount"),
                QStringLiteral("MsgID")};
    }
    QVariantList Values() const override
    {
        return {suidbCardType->currentText().trimmed(), suidbtDiscountType->currentText().trimmed(),
                suidbBeginDate->isNull() ? QVariant(QMetaType::fromType<QDate>()) : QVariant(suidbBeginDate->date()),
                m_discount.isNull() ? QVariant(QMetaType::fromType<double>()) : QVariant(m_discount.toDouble()), msgId()};
    }
    // Reads the card levels anew each time, then selects the stored one. The combos and m_discount
    // must be set before showDiscount(), which depends on both.
    void ShowRow(const Dataset &row) override
    {
        const Dataset levels = core::DMFM().PADOConnetion1.query(QStringLiteral("SELECT CardTypeName FROM JBCardType ORDER BY CardTypeID"));
        suidbCardType->clear();
        for (int r = 0; r < levels.rowCount(); ++r)
            suidbCardType->addItem(levels.value(r, QStringLiteral("CardTypeName")).toString());
        const auto text = [&](const char *f) { return row.isEmpty() ? QString() : row.text(QLatin1String(f)); };
        // findText gives -1 for a level that is no longer listed. The combo then shows nothing,
        // and the save refuses until a level is chosen.
        suidbCardType->setCurrentIndex(suidbCardType->findText(text("CardType")));
        suidbtDiscountType->setCurrentIndex(suidbtDiscountType->findText(text("SalesType")));
        suidbBeginDate->setDate(row.isEmpty() ? QDate() : row.value(QStringLiteral("BeginDate")).toDate());
        m_discount = row.isEmpty() ? QVariant() : row.value(QStringLiteral("Discount"));
        showDiscount();
    }

private:
    bool fixedDiscount() const { return suidbtDiscountType->currentText().trimmed() == u("固定折扣"); }
    // Brings the edit box in line with m_discount and shows its row, label included, for the fixed
    // discount only. Has to be called after each change made in code to the rate or the kind of
    // discount.
    void showDiscount()
    {
        form->setRowVisible(suidbDiscount, fixedDiscount());
        suidbDiscount->setText(m_discount.isNull() ? QString() : QString::number(m_discount.toDouble()));
    }

    QVariant m_discount;  // the row's Discount; null when it has none
};

} // namespace

// Both dialogs are local to this source and are opened through the registry by these names.
void RegisterWeChatCampaignForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmQTVoucherSet>(registry, QStringLiteral("TfrmQTVoucherSet"));
    core::registerFormClass<TfrmQTWXVipSet>(registry, QStringLiteral("TfrmQTWXVipSet"));
}

} // namespace tavro::links
