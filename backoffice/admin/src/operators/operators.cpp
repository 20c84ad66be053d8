// The operator list, its record editor and the password change.

#include "common/adminforms.h"
#include "operators/rightsdata.h"
#include "operators/userrights.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/operatorpassword.h"
#include "tavro/core/rights.h"
#include "tavro/services/rights.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::admin {

namespace {

// The name must be a Latin-1 literal; it becomes the object name by which the box can be found.
QLineEdit *masked(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// The editor never shows a stored password: both boxes start empty. Left empty on an existing
// operator they keep his password; typed, the password is stored as its hash.
class TfrmUserEdit : public core::TfrmRootSet {
public:
    explicit TfrmUserEdit(QWidget *parent) : TfrmRootSet(parent)
    {
        setObjectName(QStringLiteral("frmUserEdit"));
        setWindowTitle(u("操作员编辑"));
        setModuleCName(u("操作员编辑"));
        auto *form = new QFormLayout(pnlBody);
        suidbCode = new QLineEdit(pnlBody);
        suidbCode->setObjectName(QStringLiteral("suidbCode"));
        suidbName = new QLineEdit(pnlBody);
        suidbName->setObjectName(QStringLiteral("suidbName"));
        suiedtPassword = masked(pnlBody, "suiedtPassword");
        suiedtConfirm = masked(pnlBody, "suiedtConfirm");
        suichkStop = new QCheckBox(u("停用"), pnlBody);
        suichkStop->setObjectName(QStringLiteral("suichkStop"));
        form->addRow(u("操作员编号"), suidbCode);
        form->addRow(u("操作员名称"), suidbName);
        form->addRow(u("密     码"), suiedtPassword);
        form->addRow(u("密码 确认"), suiedtConfirm);
        form->addRow(QString(), suichkStop);
        // Only code, name and stop flag are bound to the row. The password boxes stay unbound,
        // since binding them would put the stored value on screen; CheckInputs moves a typed
        // password into the row by hand.
        dsBaseInfo->bind(suidbCode, QStringLiteral("UserCode"));
        dsBaseInfo->bind(suidbName, QStringLiteral("UserName"));
        dsBaseInfo->bind(suichkStop, QStringLiteral("StopFlag"), QStringLiteral("1"), QStringLiteral("0"));
    }

    QLineEdit *suidbCode = nullptr, *suidbName = nullptr, *suiedtPassword = nullptr, *suiedtConfirm = nullptr;
    QCheckBox *suichkStop = nullptr;

    void IniForm() override
    {
        // The row with its stored password, which the save keeps unless a new one is typed.
        strBaseSQL = QStringLiteral("SELECT UserNo, UserCode, UserName, Password, SystemFlag, StopFlag, Memo FROM JBUser");
        // Set together with strBaseSQL before the base IniForm runs, because the lines after that
        // call already work with the loaded row.
        baseSqlSource = SqlSource::Program;
        TfrmRootSet::IniForm();
        // In mode 1 with nothing loaded a row is appended here, with both flags at 0 so that
        // neither is left null. A row that is already there keeps its values.
        if (intEdit == 1 && dtsBaseInfo.isEmpty()) {
            dtsBaseInfo.append();
            dtsBaseInfo.setValue(QStringLiteral("SystemFlag"), 0);
            dtsBaseInfo.setValue(QStringLiteral("StopFlag"), 0);
        }
        // One editor object serves the whole list, so text typed for an earlier operator must not
        // remain and be saved for the next one.
        suiedtPassword->clear();
        suiedtConfirm->clear();
        // In mode 3 the boxes cannot be typed in, so they stay empty and the stored password is
        // kept.
        suiedtPassword->setEnabled(intEdit != 3);
        suiedtConfirm->setEnabled(intEdit != 3);
        // Comes last so that the bound controls show the values of a row appended above.
        dsBaseInfo->refresh();
    }

protected:
    // Checks the inputs first and touches the row only when all of them pass, so a refusal leaves
    // the data as it was. On success the row is ready for WriteRows, with stop flag and password
    // filled in.
    bool CheckInputs() override
    {
        if (suidbCode->text().trimmed().isEmpty()) {
            ShowHintBox(u("操作员编号不能为空"));
            suidbCode->setFocus();
            return false;
        }
        if (suidbName->text().trimmed().isEmpty()) {
            ShowHintBox(u("操作员称不能为空"));
            suidbName->setFocus();
            return false;
        }
        // Compared exactly as typed, blanks included. Two empty boxes are equal and pass, which is
        // how an operator is saved without changing his password.
        if (suiedtPassword->text() != suiedtConfirm->text()) {
            ShowHintBox(u("密码不一致"));
            suiedtPassword->setFocus();
            return false;
        }
        // Without a row one is appended, and a row merely being browsed is switched to editing. A
        // row already in another state, such as a newly appended one, is left as it is.
        if (dtsBaseInfo.isEmpty())
            dtsBaseInfo.append();
        else if (dtsBaseInfo.state() == Dataset::State::Browse)
            dtsBaseInfo.edit();
        if (dtsBaseInfo.isNull(QStringLiteral("StopFlag")))
            dtsBaseInfo.setValue(QStringLiteral("StopFlag"), 0);
        // Three cases: typed text replaces Password with its hash; empty boxes on a null Password
        // store an empty string; empty boxes on a stored value leave it alone. The plain text
        // never enters the row.
        const QString typed = suiedtPassword->text();
        if (!typed.isEmpty())
            dtsBaseInfo.setValue(QStringLiteral("Password"), core::HashOperatorPassword(core::TypedPassword(typed)));
        else if (dtsBaseInfo.isNull(QStringLiteral("Password")))
            dtsBaseInfo.setValue(QStringLiteral("Password"), QString());
        return true;
    }

    // Whoever may keep operators could otherwise give an administrator a password of his own,
    // or stop him: the operators' rules refuse that, as they do for every writer.
    void WriteRows(Connection &conn) override
    {
        // The number of the logged-in operator goes along because the rules judge who is saving,
        // not only what is saved.
        services::SaveOperatorRows(conn, core::Login().CurrentUserNo, dtsBaseInfo);
    }
    // A refusal of those rules says what is refused, no more.
    QString SaveFailureMessage(const std::exception &e) const override
    {
        // The pointer form of dynamic_cast gives null for other exception types, so these, and
        // database errors of another kind, get the message of the base class.
        if (const auto *db = dynamic_cast<const DbError *>(&e); db && db->kind() == DbError::Kind::Refused)
            return db->text();
        return TfrmRootSet::SaveFailureMessage(e);
    }

    QWidget *SaveFailedFocus() const override { return suidbCode; }
    QWidget *FirstInput() const override { return suidbCode; }

    void AddData() override
    {
        // The base call creates the new row, so the corrections below must follow it. If the
        // copied Password stayed, CheckInputs would keep it for empty boxes and the new operator
        // would share the old one's password.
        TfrmRootSet::AddData();
        // A copied row is a new operator: no administrator flag, no password of the previous one.
        if (!dtsBaseInfo.isEmpty()) {
            dtsBaseInfo.setValue(QStringLiteral("SystemFlag"), 0);
            dtsBaseInfo.setValue(QStringLiteral("Password"), QString());
        }
        suiedtPassword->clear();
        suiedtConfirm->clear();
    }
};

// Lists the rows of JBUser by their key UserNo and hands editing to one TfrmUserEdit, created with
// the form and owned by it as its parent. Rights are edited in a separate modal form for the
// selected row.
class TfrmUserInfo : public core::TfrmRootBaseInfo {
public:
    explicit TfrmUserInfo(const core::FormCreateArgs &args) : TfrmRootBaseInfo(args)
    {
        setWindowTitle(u("操作员及权限"));
        setModuleCName(u("操作员及权限"));
        // A condition true for every row: the list starts without a filter.
        strWhere = QStringLiteral("1=1");
        strMTableName = QStringLiteral("JBUser");
        strBTableKey = QStringLiteral("UserNo");
        // The toolbar's spare button opens the rights of the selected operator.
        bbtAA->setMenu(nullptr);
        // With an instant popup a press would open a menu and not trigger the button itself, so
        // the mode is changed along with removing the menu.
        bbtAA->setPopupMode(QToolButton::DelayedPopup);
        bbtAA->setText(u("权限"));
        bbtAA->show();
        connect(bbtAA, &QToolButton::clicked, this, [this] { RunGuarded([this] { bbtAAClick(); }); });
        frmSRootSet = new TfrmUserEdit(this);
    }

    void bbtAAClick()
    {
        // An empty list or no current row has no key, and then there is no operator whose rights
        // could be opened.
        if (CurrentKey().isNull())
            return;
        // Lives on the stack for the length of the modal call, so the three identifying texts must
        // be set before it is shown.
        TfrmUserRightEdit editor(this);
        editor.strOPN0 = dtsBaseData.text(QStringLiteral("UserNo"));
        editor.strOPCode = dtsBaseData.text(QStringLiteral("UserCode"));
        editor.strOPName = dtsBaseData.text(QStringLiteral("UserName"));
        core::ShowModalForm(&editor);
    }

protected:
    void FormCreate() override
    {
        // The base class runs first, so nothing it assigns can replace the query name set below.
        TfrmRootBaseInfo::FormCreate();
        strMDataSQL = QStringLiteral("SQLUser");
    }

    // An operator goes with his rights; an administrator never goes, checked again inside the
    // delete's transaction.
    void DeleteDependentRows(Connection &conn, const QVariant &key) override
    {
        // Uses the connection it is given and not another one, since the rights must vanish or
        // stay together with the operator's row.
        services::DeleteOperator(conn, key.toString());
    }
};

// Works only on the operator who is logged in; no other can be chosen here. The dialog stays open
// after a refusal and closes only once the new password is stored.
class TfrmChangePasswoed : public core::TfrmRootDialog {
public:
    explicit TfrmChangePasswoed(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("修改密码"));
        auto *layout = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        edtOld = masked(this, "edtOld");
        edtNew = masked(this, "edtNew");
        edtConfirm = masked(this, "edtConfirm");
        form->addRow(u("旧 密 码"), edtOld);
        form->addRow(u("新 密 码"), edtNew);
        form->addRow(u("确认密码"), edtConfirm);
        layout->addLayout(form);
        suibtSAve = NamedButton(this, "suibtSAve", u("确    定"));
        suibtCancel = NamedButton(this, "suibtCancel", u("取    消"));
        AddButtonRow(layout, {suibtSAve, suibtCancel});
        connect(suibtSAve, &QPushButton::clicked, this, [this] { RunGuarded([this] { suibtSAveClick(); }); });
        connect(suibtCancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    QLineEdit *edtOld = nullptr, *edtNew = nullptr, *edtConfirm = nullptr;
    QPushButton *suibtSAve = nullptr, *suibtCancel = nullptr;

    void suibtSAveClick()
    {
        const core::LoginState &login = core::Login();
        // The old password is checked first, so nothing about the new one is reported until it is
        // right. The check takes the operator's code, while storing below takes his number.
        if (!core::CheckUserPassword(login.CurrentUserCode, core::TypedPassword(edtOld->text()))) {
            ShowErrorBox(u("旧密码输入有误！"));
            return;
        }
        if (edtNew->text() != edtConfirm->text()) {
            ShowErrorBox(u("确认密码和新密码不一致！"));
            return;
        }
        // If storing throws, neither the success message nor the close is reached.
        core::SetOperatorPassword(login.CurrentUserNo, edtNew->text());
        ShowHintBox(u("修改成功！"));
        core::CloseForm(this);
    }

protected:
    // Every operator changes his own password: no module right is asked.
    void ApplyUserRights() override {}
};

} // namespace

// Only forms opened by name are registered. TfrmUserEdit is missing on purpose of use:
// TfrmUserInfo creates it directly. The registered names must stay spelled exactly as the callers
// ask for them.
void RegisterOperatorForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmUserInfo>(registry, QStringLiteral("TfrmUserInfo"));
    core::registerFormClass<TfrmChangePasswoed>(registry, QStringLiteral("TfrmChangePasswoed"));
}

} // namespace tavro::admin
