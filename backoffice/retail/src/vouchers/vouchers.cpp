// Shopping and gift vouchers: the list (also the WeChat vouchers' view), the editor of one voucher
// and the batch issue.

#include "../retailforms.h"
#include "vouchers.h"

#include "tavro/core/modulestore.h"
#include "tavro/core/recovery.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/masterdata/masterforms.h"
#include "tavro/services/retail.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"

#include <QAction>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::retail {

using namespace tavro::masterdata;
using formbuild::named;

namespace {

// Editor of a single voucher. NewRecord supplies the starting values, CheckInputs demands code,
// value and both dates, and Continued clears the two state fields before the next voucher.
class TfrmVoucherEdit : public TfrmMasterEdit {
public:
    explicit TfrmVoucherEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmVoucherEdit", u("购物卷/礼卷 资料编辑"))
    {
        QFormLayout *h = header();
        suidbVoucherCode = textBox(h, "suidbVoucherCode", u("礼卷编号"), "VoucherCode");
        suidbAmount = numberBox(h, "suidbAmount", u("礼卷面值"), "Amount");
        suidbBeginDate = dateBox(h, "suidbBeginDate", u("开始日期"), "BeginDate");
        suidbEndDate = dateBox(h, "suidbEndDate", u("有效日期"), "EndDate");
        suichkIsBack = new QCheckBox(u("是否已回收"), h->parentWidget());
        suichkIsBack->setObjectName(QStringLiteral("suichkIsBack"));
        h->addRow(QString(), suichkIsBack);
        // Stored as text "1"/"0", as the tills write it.
        dsBaseInfo->bind(suichkIsBack, QStringLiteral("IsBack"), QStringLiteral("1"), QStringLiteral("0"));
    }
    QLineEdit *suidbVoucherCode = nullptr, *suidbAmount = nullptr;
    TDateInput *suidbBeginDate = nullptr, *suidbEndDate = nullptr;
    QCheckBox *suichkIsBack = nullptr;

protected:
    void NewRecord() override
    {
        // Takes the day from the server, so a wrong clock on the workstation does not matter, and
        // cuts the time to midnight. EndDate gets no default here and CheckInputs insists on it.
        setField(QStringLiteral("BeginDate"), QDateTime(GetServerTime().date(), QTime(0, 0)));
        // Null instead of 0 leaves the box empty, so a forgotten value is caught by CheckInputs
        // and not saved as zero.
        setField(QStringLiteral("Amount"), QVariant());
        setField(QStringLiteral("IsBack"), QStringLiteral("0"));
        // Keeps a voucher entered by hand out of the WeChat view, which lists only those with 1
        // here.
        setField(QStringLiteral("IsWXTake"), 0);
    }
    bool CheckInputs() override
    {
        if (!Require(suidbVoucherCode, u("编号不能为空")) || !Require(suidbAmount, u("面值不能为空")))
            return false;
        // Looks at the dates in the record, not at the text in the boxes. If one is missing, the
        // focus goes to the begin date first and to the end date only when the begin date is
        // there.
        if (dtsBaseInfo.value(QStringLiteral("BeginDate")).toDate().isValid() && dtsBaseInfo.value(QStringLiteral("EndDate")).toDate().isValid())
            return true;
        ShowHintBox(u("开始日期和有效日期不能为空"));
        (dtsBaseInfo.value(QStringLiteral("BeginDate")).toDate().isValid() ? suidbEndDate : suidbBeginDate)->setFocus();
        return false;
    }
    QWidget *SaveFailedFocus() const override { return suidbVoucherCode; }
    void Continued() override
    {
        // The next voucher is a new one, whatever became of the copied one.
        setField(QStringLiteral("IsBack"), QStringLiteral("0"));
        // No input shows this field, so without the reset a copied voucher could pass its WeChat
        // mark on to the next one unnoticed.
        setField(QStringLiteral("IsWXTake"), 0);
        suidbVoucherCode->setFocus();
    }
};

} // namespace

// ============================================================================ batch issue

TfrmAllAddVoucher::TfrmAllAddVoucher(const core::FormCreateArgs &args) : TfrmRootDialog(args)
{
    setObjectName(QStringLiteral("frmAllAddVoucher"));
    setWindowTitle(u("批量生成礼卷"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    suidbBeginCode = named<QLineEdit>(this, "suidbBeginCode");
    suidbCount = named<QLineEdit>(this, "suidbCount");
    // The validator lets through an empty box while typing and also accepts 0, so suibtSaveClick
    // tests the count again.
    suidbCount->setValidator(new QIntValidator(0, 1000000, suidbCount));
    suidbBeginDate = named<TDateInput>(this, "suidbBeginDate");
    suidbEndDate = named<TDateInput>(this, "suidbEndDate");
    suidbAmount = named<QLineEdit>(this, "suidbAmount");
    auto *money = new QDoubleValidator(suidbAmount);
    money->setLocale(QLocale::c());
    suidbAmount->setValidator(money);
    form->addRow(u("起始号码"), suidbBeginCode);
    form->addRow(u("生成张数"), suidbCount);
    form->addRow(u("开始日期"), suidbBeginDate);
    form->addRow(u("有效日期"), suidbEndDate);
    form->addRow(u("面值金额"), suidbAmount);
    layout->addLayout(form);
    suibtSave = formbuild::button(this, "suibtSave", u("确定"), this, &TfrmAllAddVoucher::suibtSaveClick);
    suibtCancel = formbuild::button(this, "suibtCancel", u("取消"), this, &TfrmAllAddVoucher::close);
    layout->addLayout(formbuild::buttonRow({suibtSave, suibtCancel}));
}

// Checks the inputs from top to bottom and stops at the first bad one, then issues the whole batch
// in one transaction. The dialog closes only on success.
void TfrmAllAddVoucher::suibtSaveClick()
{
    // Returns nothing, which lets the checks below show the message, set the focus and leave the
    // handler in a single return statement.
    const auto refuse = [](QWidget *focus, const char *message) {
        ShowHintBox(u(message));
        focus->setFocus();
        return;
    };
    const QString first = suidbBeginCode->text().trimmed();
    if (first.isEmpty())
        return refuse(suidbBeginCode, "起始号码不能为空！");
    if (first.startsWith(QLatin1Char('0')))
        return refuse(suidbBeginCode, "起始号码不能以0开头！");
    // Text that is empty or not a number converts to 0, so this one test covers those cases too;
    // the amount below works the same way.
    if (suidbCount->text().trimmed().toInt() <= 0)
        return refuse(suidbCount, "生成张数必须大于0！");
    if (suidbAmount->text().trimmed().toDouble() <= 0)
        return refuse(suidbAmount, "面值必须大于0！");
    // Takes over a date that is still being typed before the null tests and the batch read it.
    suidbBeginDate->commit();
    suidbEndDate->commit();
    if (suidbBeginDate->isNull() || suidbEndDate->isNull())
        return refuse(suidbBeginDate->isNull() ? suidbBeginDate : suidbEndDate, "开始日期和有效日期不能为空");

    // Filled by position: the two dates have the same type, so swapping them would compile without
    // complaint.
    const services::VoucherBatch batch{core::Login().OrganCode, first, suidbCount->text().trimmed().toInt(),
                                       suidbAmount->text().trimmed().toDouble(), suidbBeginDate->date(), suidbEndDate->date()};
    try {
        Connection &conn = SharedConnection();
        // Covers the whole batch: if issuing throws partway, the commit is skipped and no part of
        // the batch is kept.
        Transaction t(conn);
        services::IssueVoucherBatch(conn, batch);
        t.commit();
    } catch (const std::exception &e) {
        // A lost connection is dealt with by PassConnectionLoss, so the user is not told about a
        // duplicate number in that case.
        if (PassConnectionLoss(e))
            return;
        ShowErrorBox(u("保存失败，已存在相同编号"));
        suidbBeginCode->setFocus();
        return;
    }
    // Set only after the commit. TfrmVoucherInfo reads it once the dialog has closed, to decide
    // whether its list has changed.
    issued = true;
    close();
}

// ============================================================================ the list

namespace {

// Opened by "微信优惠劵资料" (a pending filter is set) it lists the vouchers customers took
// through WeChat and issues none; otherwise every voucher, with the batch issue.
class TfrmVoucherInfo : public TfrmMasterList {
public:
    // Reuses the list's cancel action and button for the batch issue, so both get the new caption.
    TfrmVoucherInfo(const ListDesc &desc, const core::FormCreateArgs &args) : TfrmMasterList(desc, args)
    {
        suitbCancel->setText(u("批量生成礼劵"));
        bCancel->setText(u("批量生成礼劵"));
        connect(bCancel, &QAction::triggered, this, [this] { RunGuarded([this] { suitbCancelClick(); }); });
    }

    // Does nothing while the action is disabled or hidden, so the limits set in FormShow hold
    // however this is reached.
    void suitbCancelClick()
    {
        if (!bCancel->isEnabled() || !bCancel->isVisible())
            return;
        // Owned by the list, whose rights it follows.
        core::FormCreateArgs args;
        args.owner = this;
        // Held here so that the dialog still exists after the modal run, when its issued flag is
        // read; it is destroyed at the end of this method.
        auto dialog = std::make_unique<TfrmAllAddVoucher>(args);
        core::ShowModalForm(dialog.get());
        if (dialog->issued)
            DataChangedMessage();
    }

protected:
    void FormCreate() override
    {
        TfrmMasterList::FormCreate();
        // Only the presence of a filter counts; its text is not used. This has to be settled here
        // because the condition, the caption and FormShow all depend on it.
        m_weChat = !TakeHandedFilter().trimmed().isEmpty();
        // COALESCE treats a voucher without the mark as not taken. The other branch is a condition
        // that holds for each row, so strWhere is never empty.
        strWhere = m_weChat ? QStringLiteral("COALESCE(IsWXTake,0)=1") : QStringLiteral("1=1");
        const QString caption = m_weChat ? u("微信优惠卷资料") : u("购物卷/礼卷资料");
        setWindowTitle(caption);
        setModuleCName(caption);
    }
    void FormShow() override
    {
        // The base runs first because the add right is read from bAdd right after it.
        TfrmMasterList::FormShow();
        // Issuing a batch adds vouchers: it follows the add right.
        const bool issuing = !m_weChat && bAdd->isEnabled();
        // The actions and their buttons are hidden separately, so both have to follow the view.
        for (QAction *a : {bAdd, bCancel})
            a->setVisible(!m_weChat);
        suitbAdd->setVisible(!m_weChat);
        suitbCancel->setVisible(!m_weChat);
        bCancel->setEnabled(issuing);
    }

private:
    bool m_weChat = false;
};

} // namespace

void RegisterVoucherForms(core::FormRegistry &registry)
{
    RegisterPickerEditor(QStringLiteral("TfrmVoucherEdit"), [](QWidget *owner) { return new TfrmVoucherEdit(owner); });
    const ListDesc vouchers = MakeList("TfrmVoucherInfo", "购物卷/礼卷资料", "SQLVoucherInfo", "QTVoucher", "VoucherNo", "TfrmVoucherEdit");
    // Registered directly instead of through RegisterList, because the list has its own class. The
    // description is captured by value: the local variable is gone by the time a form is created.
    registry.registerForm(vouchers.className, [vouchers](const core::FormCreateArgs &args) -> QWidget * { return new TfrmVoucherInfo(vouchers, args); });
}

} // namespace tavro::retail

#include "moc_vouchers.cpp"
