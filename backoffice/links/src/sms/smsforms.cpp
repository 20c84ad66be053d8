// The SMS account settings dialog.

#include "common/linkforms.h"
#include "smsorder.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/rootform.h"
#include "tavro/links/sms.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro::links {

namespace {

// Lets the user enter the signature, account and password for the SMS gateway and shows the
// balance that goes with them. Opening the form fills the inputs from the stored account and, if a
// user name is stored and the gateway opens, reads its balance. Saving first tries the typed login
// against the gateway and writes the account only when the login is found, then closes the form.
// Both paths share the connection m_sms, so a save can use the one opened when the form was shown.
class TfrmSendMsgSet : public core::TfrmRootDialog {
public:
    explicit TfrmSendMsgSet(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("短短信群发登陆设置"));
        auto *layout = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        edtSign = edit("edtSign");
        edtCmpName = edit("edtCmpName");
        edtCmpPassword = edit("edtCmpPassword");
        edtCmpPassword->setEchoMode(QLineEdit::Password);
        form->addRow(u("短信签名"), edtSign);
        form->addRow(u("帐号"), edtCmpName);
        form->addRow(u("密码"), edtCmpPassword);
        layout->addLayout(form);
        lblAmount = label("lblAmount");
        lblPrice = label("lblPrice");
        lblQuantity = label("lblQuantity");
        layout->addWidget(lblAmount);
        layout->addWidget(lblPrice);
        layout->addWidget(lblQuantity);
        suiBtSave = LinkButton(this, "suiBtSave", u("确定"));
        suibtCancel = LinkButton(this, "suibtCancel", u("取消"));
        AddLinkButtons(layout, {suiBtSave, suibtCancel});
        connect(suiBtSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiBtSaveClick(); }); });
        connect(suibtCancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    QLineEdit *edtSign = nullptr, *edtCmpName = nullptr, *edtCmpPassword = nullptr;
    QLabel *lblAmount = nullptr, *lblPrice = nullptr, *lblQuantity = nullptr;
    QPushButton *suiBtSave = nullptr, *suibtCancel = nullptr;

    // Every check returns before anything is written, so a failed one leaves the stored account as
    // it was and the form open for correction.
    void suiBtSaveClick()
    {
        if (edtSign->text().isEmpty()) {
            ShowHintBox(u("短信签名不能为空！"));
            return;
        }
        // A connection left open by FormShow is used again; otherwise a new attempt is made here,
        // so a gateway that did not answer at opening gets another chance.
        if (!m_sms.isOpen() && !OpenCentralSmsDb(m_sms)) {
            ShowErrorBox(u("保存失败，原因：无法连接短信服务器！"));
            return;
        }
        // The login is tried with the texts now in the inputs, not with the stored account, so
        // found speaks for the same user and password that are written below.
        const SmsBalance b = ReadSmsBalance(m_sms, edtCmpName->text(), edtCmpPassword->text());
        if (!b.found) {
            ShowHintBox(u("登陆失败，请确认用户名和密码！"));
            return;
        }
        // UserError is caught here to put the save-failed wording before its text; the form then
        // stays open because CloseForm is not reached.
        try {
            WriteSmsAccount(core::DMFM().PADOConnetion1, {edtCmpName->text(), edtCmpPassword->text(), edtSign->text()});
        } catch (const UserError &e) {
            ShowErrorBox(u("保存失败，原因：") + e.text());
            return;
        }
        showBalance(b);
        core::CloseForm(this);
    }

protected:
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        RunGuarded([this] {
            const SmsAccount a = ReadSmsAccount(core::DMFM().PADOConnetion1);
            edtSign->setText(a.sign);
            edtCmpName->setText(a.user);
            edtCmpPassword->setText(a.password);
            // A gateway that does not answer leaves the figures empty; saving says so.
            if (!a.user.isEmpty() && OpenCentralSmsDb(m_sms))
                showBalance(ReadSmsBalance(m_sms, a.user, a.password));
        });
    }

private:
    QLineEdit *edit(const char *name)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    }
    QLabel *label(const char *name)
    {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    }
    void showBalance(const SmsBalance &b)
    {
        lblAmount->setText(u("帐户余额：") + QString::number(b.amount));
        lblPrice->setText(u("单价：") + QString::number(b.price));
        lblQuantity->setText(u("可发短信量：") + QString::number(b.quantity));
    }

    Connection m_sms;
};

} // namespace

void RegisterSmsForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmSendMsgSet>(registry, QStringLiteral("TfrmSendMsgSet"));
    RegisterSmsOrderForms(registry);
}

} // namespace tavro::links
