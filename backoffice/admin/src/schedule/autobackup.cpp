// The scheduled-backup dialog: its settings in XTBackUp, the job an entry of the system scheduler.

#include "backup/backuppath.h"
#include "common/adminforms.h"
#include "schedule/backupschedule.h"

#include "tavro/core/rootform.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/radiogroup.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tavro::admin {

namespace {

// The backType stored for each frequency button, by index: 0 gives 4 (daily), 1 gives 8 (weekly).
// The order must match the captions of suiDBRadioGroup2.
const int kBackTypes[] = {4, 8};

// Edits the one backup schedule of the current set. FormShow fills the fields from XTBackUp; the
// OK button writes them back and then brings the system scheduler in line with them.
class TfrmAutoBackUp : public core::TfrmRootDialog {
public:
    explicit TfrmAutoBackUp(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("自动备份"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(u("提示：自动备份由系统计划任务按时运行本程序完成"), this));
        auto *time = new QHBoxLayout;
        dtpBackTime = new TTimeInput(this);
        dtpBackTime->setObjectName(QStringLiteral("dtpBackTime"));
        time->addWidget(new QLabel(u("备份时间"), this));
        time->addWidget(dtpBackTime, 1);
        layout->addLayout(time);
        suiDBRadioGroup2 = new TsuiRadioGroup(QStringLiteral("suiDBRadioGroup2"), u("备份频率"), {u("每日自动备份"), u("每周自动备份")}, this);
        layout->addWidget(suiDBRadioGroup2);
        // Sunday has to come first: the button index becomes the bit position in backNum, where
        // Sunday is bit 0.
        rgWeekDay = new TsuiRadioGroup(QStringLiteral("rgWeekDay"), u("备份日期"),
                                       {u("星期天"), u("星期一"), u("星期二"), u("星期三"), u("星期四"), u("星期五"), u("星期六")}, this);
        layout->addWidget(rgWeekDay);
        auto *path = new QHBoxLayout;
        edtPathFile = new QLineEdit(this);
        edtPathFile->setObjectName(QStringLiteral("edtPathFile"));
        btDir = new QPushButton(QStringLiteral("......."), this);
        btDir->setObjectName(QStringLiteral("btDir"));
        path->addWidget(new QLabel(u("备份路径："), this));
        path->addWidget(edtPathFile, 1);
        path->addWidget(btDir);
        layout->addLayout(path);
        chkStop = new QCheckBox(u("停止自动备份功能"), this);
        chkStop->setObjectName(QStringLiteral("chkStop"));
        layout->addWidget(chkStop);
        suibtackUp = NamedButton(this, "suibtackUp", u("确定"));
        suibtCancel = NamedButton(this, "suibtCancel", u("取    消"));
        AddButtonRow(layout, {suibtackUp, suibtCancel});
        // Wired to clicked, which Qt emits for user action but not when a button is checked from
        // code. Loading a weekly schedule in FormShow therefore does not run the handler that puts
        // the weekday back to Sunday.
        for (int i = 0; i < 2; ++i)
            connect(suiDBRadioGroup2->item(i), &QAbstractButton::clicked, this, [this] { suiDBRadioGroup2Change(); });
        connect(btDir, &QPushButton::clicked, this, [this] { RunGuarded([this] { btDirClick(); }); });
        connect(suibtackUp, &QPushButton::clicked, this, [this] { RunGuarded([this] { suibtackUpClick(); }); });
        connect(suibtCancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    QTimeEdit *dtpBackTime = nullptr;
    TsuiRadioGroup *suiDBRadioGroup2 = nullptr, *rgWeekDay = nullptr;
    QLineEdit *edtPathFile = nullptr;
    QPushButton *btDir = nullptr, *suibtackUp = nullptr, *suibtCancel = nullptr;
    QCheckBox *chkStop = nullptr;

    // The weekday choice counts only for a weekly backup; either way it starts on Sunday.
    void suiDBRadioGroup2Change()
    {
        rgWeekDay->setEnabled(suiDBRadioGroup2->ItemIndex() == 1);
        rgWeekDay->setItemIndex(0);
    }

    // The dialog asks for a file, but only its folder is kept, since the scheduled run names its
    // own files. Cancelling leaves the path as it was.
    void btDirClick()
    {
        const QString file = AskBackupFile(this, true, u("保存备份文件"), u("数据备份文件 (*.dat)"));
        if (!file.isEmpty())
            edtPathFile->setText(QFileInfo(file).absolutePath() + QLatin1Char('/'));
    }

    // Nothing is stored until the folder is known to exist. The settings are saved before the
    // scheduler entry is changed, so if installing throws, the row already holds the new values
    // and the dialog stays open.
    void suibtackUpClick()
    {
        // The folder is checked like a backup file's: a bare name lies in the default folder.
        const QString folder = CheckBackupPath(edtPathFile, u("请输入备份路径名！"));
        if (folder.isEmpty())
            return;
        if (!QDir(folder).exists()) {
            ShowErrorBox(u("您输入的文件路径不存在！"));
            edtPathFile->setFocus();
            return;
        }
        BackupSchedule s;
        s.pathFile = folder;
        s.backTime = dtpBackTime->time();
        // qMax turns a negative index, as with no button chosen, into 0, which means daily.
        s.backType = kBackTypes[qMax(0, suiDBRadioGroup2->ItemIndex())];
        // One bit per weekday: Wednesday has index 3, so 1 << 3 stores 8. A daily schedule stores
        // a mask too, but it is not used when the entry is built.
        s.backNum = 1 << qMax(0, rgWeekDay->ItemIndex());
        s.used = chkStop->isChecked() ? 0 : 1;
        SaveBackupSchedule(SharedConnection(), s);
        // Also called for a stopped schedule, because this call is what takes the existing entry
        // out of the scheduler.
        InstallBackupSchedule(s, core::Login().CurrentDBName);
        core::CloseForm(this);
    }

protected:
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        RunGuarded([this] {
            const BackupSchedule s = ReadBackupSchedule(SharedConnection());
            edtPathFile->setText(s.pathFile);
            // With no stored row the time is invalid, and the field then shows midnight.
            dtpBackTime->setTime(s.backTime.isValid() ? s.backTime : QTime(0, 0));
            suiDBRadioGroup2->setItemIndex(s.backType == 8 ? 1 : 0);
            // The group can show one day only, so the lowest set bit wins: a mask of 10 (Monday 2
            // + Wednesday 8) stops at index 1, Monday. The loop ends at 6 at the latest, which
            // keeps the index within the seven buttons.
            int day = 0;
            while (day < 6 && !(s.backNum & (1 << day)))
                ++day;
            rgWeekDay->setItemIndex(day);
            rgWeekDay->setEnabled(s.backType == 8);
            chkStop->setChecked(s.used == 0);
        });
    }
};

} // namespace

void RegisterAutoBackupForm(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmAutoBackUp>(registry, QStringLiteral("TfrmAutoBackUp"));
}

} // namespace tavro::admin
