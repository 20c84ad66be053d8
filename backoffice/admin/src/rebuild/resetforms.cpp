// The system rebuild and year-end carry-forward dialogs.

#include "common/adminforms.h"
#include "rebuild/periodreset.h"

#include "tavro/core/config.h"
#include "tavro/core/rootform.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro::admin {

namespace {

// Hidden until a run starts, so an idle dialog shows no empty bar. The parent widget owns it.
QProgressBar *progressBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("pgbReset"));
    bar->setRange(0, 100);
    bar->hide();
    return bar;
}

// Progress of a long run on the dialog's bar, painted at once.
db::Progress barProgress(QProgressBar *bar)
{
    // The percentage is cut down to a whole number: 3 of 8 steps give 37, and a total of 0 gives 0
    // instead of a division by zero. The run holds the GUI thread until it ends, so an ordinary
    // update would wait in the event queue; repaint() draws the new value now. The answer is true
    // on every call, so the bar itself never asks to cancel. The lambda keeps a plain pointer, so
    // the dialog must outlive the run.
    return [bar](int done, int total) {
        bar->setValue(total > 0 ? done * 100 / total : 0);
        bar->repaint();
        return true;
    };
}

// Collects what to keep and runs RebuildAccount on the shared connection. The call blocks the
// click handler, and the dialog stays open afterwards whether the rebuild succeeded or failed.
class TfrmSysTemReset : public core::TfrmRootDialog {
public:
    explicit TfrmSysTemReset(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("系统重建"));
        auto *layout = new QVBoxLayout(this);
        for (const char *note : {"（1）系统重建将删除整个帐套的数据", "（2）系统重建前，请务必先备份数据", "（3）在系统重建期确保无人使用该帐套",
                                 "（4）保留期初信息包括期初应收、应付、期初库存录入信息"})
            layout->addWidget(new QLabel(u(note), this));
        auto *group = new QGroupBox(u("可选保留信息"), this);
        auto *options = new QVBoxLayout(group);
        chkKeepBase = check(group, "chkKeepBase", "保留基本资料");
        chkKeepFirst = check(group, "chkKeepFirst", "保留期初信息");
        chkKeepUser = check(group, "chkKeepUser", "保留操作员资料");
        // Starts disabled because the base-data box starts unticked, and opening data can only
        // stay together with base data.
        chkKeepFirst->setEnabled(false);
        for (QCheckBox *c : {chkKeepBase, chkKeepFirst, chkKeepUser})
            options->addWidget(c);
        layout->addWidget(group);
        pgbReset = progressBar(this);
        layout->addWidget(pgbReset);
        suibtBegin = NamedButton(this, "suibtBegin", u("开始重建"));
        suibtCancel = NamedButton(this, "suibtCancel", u("取消"));
        AddButtonRow(layout, {suibtBegin, suibtCancel});
        connect(chkKeepBase, &QCheckBox::clicked, this, [this] { chkKeepBaseClick(); });
        connect(chkKeepUser, &QCheckBox::clicked, this, [this] { chkKeepBaseClick(); });
        connect(suibtBegin, &QPushButton::clicked, this, [this] { RunGuarded([this] { suibtBeginClick(); }); });
        connect(suibtCancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    QCheckBox *chkKeepBase = nullptr, *chkKeepFirst = nullptr, *chkKeepUser = nullptr;
    QProgressBar *pgbReset = nullptr;
    QPushButton *suibtBegin = nullptr, *suibtCancel = nullptr;

    // Makes the opening-data box follow the base-data box: with base data kept it is enabled and
    // ticked, without it disabled and unticked. The box is ticked as a default, and the user may
    // untick it afterwards.
    void chkKeepBaseClick()
    {
        chkKeepFirst->setEnabled(chkKeepBase->isChecked());
        chkKeepFirst->setChecked(chkKeepBase->isChecked());
    }

    // The rights check and the confirmation both come before any data is touched, and either one
    // can end the run. The options are read only after the confirmation.
    void suibtBeginClick()
    {
        if (!LoggedInAdministrator()) {
            ShowHintBox(u("只有系统管理员才拥有此功能！"));
            return;
        }
        if (!AskBeforeLosing(u("系统重建将删除所有单据,往来帐,确实要系统重建吗?"), u("提示")))
            return;
        RebuildOptions options;
        options.keepBase = chkKeepBase->isChecked();
        // Joined with keepBase again, so the pair passed on is valid whatever state the opening
        // box is in: RebuildOptions gives keepOpening a meaning only with keepBase.
        options.keepOpening = options.keepBase && chkKeepFirst->isChecked();
        options.keepUsers = chkKeepUser->isChecked();
        options.accountNo = core::Login().CurrentAccountNo;
        pgbReset->setValue(0);
        pgbReset->show();
        // Caught here and not left to the surrounding RunGuarded, because the bar has to be hidden
        // and the message needs its own heading. The return also skips the reload of the
        // organisation settings and the success message.
        try {
            RebuildAccount(SharedConnection(), options, barProgress(pgbReset));
        } catch (const std::exception &e) {
            pgbReset->hide();
            ShowMessageBox(u("系统重建失败！原因：") + ErrorMessageOf(e), QString(), QMessageBox::Critical);
            return;
        }
        // A set without base data starts with the default organisation again.
        if (!options.keepBase) {
            // Without keepBase the rebuild clears the organisation code of the registry row named
            // by accountNo. The copy held in the login state must go too, before LoadOrganSettings
            // runs, or the session would go on with the old code.
            core::Login().OrganCode.clear();
            RunGuarded([] { core::LoadOrganSettings(); });
        }
        ShowHintBox(u("系统重建完毕!"));
        pgbReset->hide();
    }

private:
    QCheckBox *check(QWidget *parent, const char *name, const char *caption)
    {
        auto *c = new QCheckBox(u(caption), parent);
        c->setObjectName(QLatin1String(name));
        return c;
    }
};

// Takes the names of the new set and hands them to CarryForwardAccount together with the session's
// database, user and numbering settings. Success ends the program, while a failure leaves the
// dialog open with the typed names for another try.
class TfrmNDjiezhuan : public core::TfrmRootDialog {
public:
    explicit TfrmNDjiezhuan(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("帐套结转"));
        auto *layout = new QVBoxLayout(this);
        for (const char *note : {"1、帐套结转前请务必先备份好本帐套数据", "2、帐套结转必须在服务器上进行",
                                 "3、结转后系统将本帐套的期末数据结转到新帐套中，作为新帐套的期初数据。", "4、结转过程中请耐心等候，请不要按取消退出",
                                 "5、结转后系统将自动退出"})
            layout->addWidget(new QLabel(u(note), this));
        auto *form = new QFormLayout;
        edtAccountName = new QLineEdit(this);
        edtAccountName->setObjectName(QStringLiteral("edtAccountName"));
        edtDBName = new QLineEdit(this);
        edtDBName->setObjectName(QStringLiteral("edtDBName"));
        form->addRow(u("新帐套名称："), edtAccountName);
        form->addRow(u("新数据库名："), edtDBName);
        layout->addLayout(form);
        pgbReset = progressBar(this);
        layout->addWidget(pgbReset);
        suiButton1 = NamedButton(this, "suiButton1", u("开始结转"));
        suiButton2 = NamedButton(this, "suiButton2", u("退出"));
        AddButtonRow(layout, {suiButton1, suiButton2});
        connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
        connect(suiButton2, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    QLineEdit *edtAccountName = nullptr, *edtDBName = nullptr;
    QProgressBar *pgbReset = nullptr;
    QPushButton *suiButton1 = nullptr, *suiButton2 = nullptr;

    void suiButton1Click()
    {
        if (!LoggedInAdministrator()) {
            ShowHintBox(u("对不起，只有系统管理员才拥有此权限！"));
            return;
        }
        if (!AskBeforeLosing(u("结转之前请务必先备份您的数据！是否确定要结转?"), u("提示")))
            return;
        const core::LoginState &login = core::Login();
        // The numbering rules come from the current session, so the opening-stock documents made
        // in the new set are numbered by the settings of the set being carried forward.
        services::BillNumbering numbering;
        numbering.getBillType = login.AccGetBillType;
        numbering.orderNoLength = login.AccOrderNoLength;
        numbering.organCode = login.OrganCode;
        pgbReset->setValue(0);
        pgbReset->show();
        try {
            // The braces fill CarryForwardTarget by position, account name first and database name
            // second. Both are QString, so swapping them would still compile.
            CarryForwardAccount(SharedConnection(), login.CurrentDBName, {edtAccountName->text().trimmed(), edtDBName->text().trimmed()},
                                login.CurrentUserName, numbering, barProgress(pgbReset));
        } catch (const std::exception &e) {
            pgbReset->hide();
            ShowMessageBox(u("帐套结转失败！原因：") + ErrorMessageOf(e), QString(), QMessageBox::Critical);
            return;
        }
        pgbReset->hide();
        ShowHintBox(u("结转完毕!"));
        // The operator logs into the new set.
        core::CloseForm(this);
        // On success the shared connection already points at the new set while the login state
        // here still describes the old one, so the session must not go on. The quit is queued,
        // which lets this click handler return to the event loop before the program leaves it.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
};

} // namespace

void RegisterResetForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmSysTemReset>(registry, QStringLiteral("TfrmSysTemReset"));
    core::registerFormClass<TfrmNDjiezhuan>(registry, QStringLiteral("TfrmNDjiezhuan"));
}

} // namespace tavro::admin
