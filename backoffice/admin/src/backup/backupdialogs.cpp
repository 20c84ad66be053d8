// The backup and restore dialogs of the open account set.

#include "backup/backuppath.h"
#include "common/adminforms.h"
#include "schedule/backupschedule.h"

#include "tavro/core/dbadmin.h"
#include "tavro/database/accountdb.h"
#include "tavro/core/recovery.h"
#include "tavro/core/rootform.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavro::admin {

namespace {

// The restore's first question says what goes with the set: whatever was written after the
// backup, the tills' sales among them (a handover then counts sales the set no longer holds).
QString RestoreWarning(const QString &file)
{
    const QDateTime taken = db::backupDate(file);
    const QString since = taken.isValid() ? QStringLiteral("备份日期%1").arg(taken.toString(QStringLiteral("yyyy-MM-dd hh:mm"))) : QStringLiteral("备份");
    return QStringLiteral("警告：恢复以前的数据将覆盖现有帐套的数据，%1以后的数据都将丢失，其中包括各收银台在此之后的销售。\r确认要恢复数据吗？").arg(since);
}

// The main window's timers (the office-message poll) hold off while a set is replaced.
class HeldTimers {
public:
    HeldTimers()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("frmMain"))
                continue;
            for (QTimer *t : w->findChildren<QTimer *>())
                if (t->isActive()) {
                    t->stop();
                    m_timers << t;
                }
        }
    }
    ~HeldTimers()
    {
        for (QTimer *t : m_timers)
            if (t)
                t->start();
    }

private:
    QList<QPointer<QTimer>> m_timers;
};

// What both dialogs show: the account set, the path box with its chooser, a progress bar hidden
// except while working, and the two buttons.
class TfrmBackupBase : public core::TfrmRootDialog {
public:
    TfrmBackupBase(const core::FormCreateArgs &args, const QString &caption, const char *pathName, const QString &startCaption)
        : TfrmRootDialog(args)
    {
        setWindowTitle(caption);
        auto *layout = new QVBoxLayout(this);
        auto *account = new QHBoxLayout;
        account->addWidget(new QLabel(u("当前帐套："), this));
        lblAccountNAme = new QLabel(this);
        lblAccountNAme->setObjectName(QStringLiteral("lblAccountNAme"));
        account->addWidget(lblAccountNAme, 1);
        layout->addLayout(account);
        auto *path = new QHBoxLayout;
        edtPath = new QLineEdit(this);
        edtPath->setObjectName(QLatin1String(pathName));
        btDir = new QPushButton(QStringLiteral("......."), this);
        btDir->setObjectName(QStringLiteral("btDir"));
        path->addWidget(new QLabel(u("文件路径："), this));
        path->addWidget(edtPath, 1);
        path->addWidget(btDir);
        layout->addLayout(path);
        pgbBackup = new QProgressBar(this);
        pgbBackup->setObjectName(QStringLiteral("pgbBackup"));
        pgbBackup->setRange(0, 100);
        pgbBackup->hide();
        layout->addWidget(pgbBackup);
        suibtackUp = NamedButton(this, "suibtackUp", startCaption);
        suibtCancel = NamedButton(this, "suibtCancel", u("取    消"));
        AddButtonRow(layout, {suibtackUp, suibtCancel});
        connect(btDir, &QPushButton::clicked, this, [this] { RunGuarded([this] { btDirClick(); }); });
        connect(suibtackUp, &QPushButton::clicked, this, [this] { RunGuarded([this] { suibtackUpClick(); }); });
        connect(suibtCancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    QLabel *lblAccountNAme = nullptr;
    QLineEdit *edtPath = nullptr;
    QPushButton *btDir = nullptr, *suibtackUp = nullptr, *suibtCancel = nullptr;
    QProgressBar *pgbBackup = nullptr;

    virtual void btDirClick() = 0;
    virtual void suibtackUpClick() = 0;

protected:
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        lblAccountNAme->setText(core::Login().CurrentAccountName);
    }

    void showProgress(int value)
    {
        pgbBackup->show();
        pgbBackup->setValue(value);
        pgbBackup->repaint();
    }
};

class TfrmBackUp : public TfrmBackupBase {
public:
    explicit TfrmBackUp(const core::FormCreateArgs &args) : TfrmBackupBase(args, u("备份数据"), "dbeBackUpDir", u("开始备份")) {}

    void btDirClick() override
    {
        const QString file = AskBackupFile(this, true, u("保存备份文件"), u("数据备份文件 (*.dat)"));
        if (!file.isEmpty())
            edtPath->setText(WithBackupSuffix(file));
    }

    void suibtackUpClick() override
    {
        QString path = CheckBackupPath(edtPath, u("请输入备份路径名！"));
        if (path.isEmpty())
            return;
        // A folder takes a file named as the scheduled backups name theirs; the operator is told it.
        const bool folder = QFileInfo(path).isDir();
        if (folder)
            path = ScheduledBackupFile(path, core::Login().CurrentDBName, QDateTime::currentDateTime());
        showProgress(20);
        const bool done = core::BackupDatabase(SharedConnection(), core::Login().CurrentDBName, path);
        showProgress(100);
        if (done)
            ShowHintBox(folder ? u("备份数据完成！\r\n备份文件：") + QDir::toNativeSeparators(path) : u("备份数据完成！"));
        else
            ShowErrorBox(u("备份数据失败！"));
        pgbBackup->hide();
    }
};

class TfrmDataBaseRestore : public TfrmBackupBase {
public:
    explicit TfrmDataBaseRestore(const core::FormCreateArgs &args) : TfrmBackupBase(args, u("数据还原"), "dbeRestoreDir", u("开始恢复")) {}

    void btDirClick() override
    {
        const QString file = AskBackupFile(this, false, u("打开备份文件"), u("备份文件 (*.dat)"));
        if (!file.isEmpty())
            edtPath->setText(file);
    }

    void suibtackUpClick() override
    {
        // A restore replaces the whole set, rights and operators included: an operator granted
        // the window is no administrator.
        if (!LoggedInAdministrator()) {
            ShowHintBox(u("只有系统管理员才拥有此功能！"));
            return;
        }
        if (!AskBeforeLosing(RestoreWarning(edtPath->text().trimmed()), u("提示")))
            return;
        const QString path = CheckBackupPath(edtPath, u("请输入要恢复数据的路径名！"));
        if (path.isEmpty())
            return;
        if (QFileInfo(path).isDir()) {
            ShowHintBox(u("请输入要恢复的备份文件名，而不是文件夹！"));
            edtPath->setFocus();
            return;
        }
        Connection &conn = SharedConnection();
        const QString database = core::Login().CurrentDBName;
        showProgress(20);
        // Refused or declined, the set stays as it was, and the step before said why.
        if (!core::KillDatabaseSessions(conn, database)) {
            showProgress(100);
            pgbBackup->hide();
            core::UseDatabase(conn, database);
            return;
        }
        showProgress(60);
        bool restored = false;
        {
            HeldTimers held;
            restored = core::RestoreDatabase(path, database, core::Login().AccountDataPath);
            showProgress(100);
            if (restored)
                ShowHintBox(u("恢复数据完成,系统将自动退出，请重新登陆！"));
            else
                ShowErrorBox(u("恢复数据失败！，可能有人正在使用该帐套"));
            pgbBackup->hide();
            core::UseDatabase(conn, database);
        }
        // Every connection to the set was cut: the operator logs in again. The program ends as it
        // said, without asking again whether to end (quit() would close the main window, which asks).
        if (restored)
            core::RequestApplicationQuit(0);
    }
};

} // namespace

void RegisterBackupForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmBackUp>(registry, QStringLiteral("TfrmBackUp"));
    core::registerFormClass<TfrmDataBaseRestore>(registry, QStringLiteral("TfrmDataBaseRestore"));
}

} // namespace tavro::admin
