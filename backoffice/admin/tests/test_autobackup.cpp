// The scheduled backup: the scheduler entry it makes (through a stand-in scheduler program), the
// dialog as the menu opens it, and the program's own backup command, whose file restores.
#include "adminfixture.h"
#include "schedule/backupschedule.h"

#include "tavro/admin/backupcommand.h"
#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/database/accountdb.h"
#include "tavro/widgets/radiogroup.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

using namespace tavro;
using namespace tavro::admin;

namespace {

// Each case gives a schedule and the exact crontab line expected for it. The line starts with
// minute, hour, day of month, month and weekday, so 02:30 becomes "30 2".
TEST(BackupScheduleLine, FollowsTheWeekdayMaskAndQuotesEveryValue)
{
    struct Case {
        int type, mask;
        QTime time;
        QString folder;
        const char *expected;
    };
    // Type 4 runs daily and its mask is not used; type 8 runs on the weekdays in the mask. Bit n
    // stands for cron's weekday n, with Sunday as 0: 64 is bit 6, giving "6", and 2 | 32 sets bits
    // 1 and 5, giving "1,5".
    const Case cases[] = {
        {4, 1, QTime(2, 30), QStringLiteral("/srv/b"), "30 2 * * * '/opt/Tavrox' --backup 'yszt' '/srv/b' # tavro-backup yszt"},
        {8, 64, QTime(23, 5), QStringLiteral("/srv/b"), "5 23 * * 6 '/opt/Tavrox' --backup 'yszt' '/srv/b' # tavro-backup yszt"},
        {8, 1, QTime(0, 0), QStringLiteral("/srv/b"), "0 0 * * 0 '/opt/Tavrox' --backup 'yszt' '/srv/b' # tavro-backup yszt"},
        {8, 2 | 32, QTime(1, 0), QStringLiteral("/srv/b"), "0 1 * * 1,5 '/opt/Tavrox' --backup 'yszt' '/srv/b' # tavro-backup yszt"},
        // A folder is one word for the shell, whatever it holds.
        {4, 1, QTime(3, 0), QStringLiteral("/a b/it's;rm -rf ~"), "0 3 * * * '/opt/Tavrox' --backup 'yszt' '/a b/it'\\''s;rm -rf ~' # tavro-backup yszt"},
        // cron would end the command at a bare "%".
        {4, 1, QTime(3, 0), QStringLiteral("/srv/b%d"), "0 3 * * * '/opt/Tavrox' --backup 'yszt' '/srv/b\\%d' # tavro-backup yszt"},
    };
    for (const Case &c : cases) {
        BackupSchedule s;
        s.backType = c.type;
        s.backNum = c.mask;
        s.backTime = c.time;
        s.pathFile = c.folder;
        EXPECT_EQ(CrontabLine(s, QStringLiteral("yszt"), QStringLiteral("/opt/Tavrox"), QString()), QString::fromUtf8(c.expected));
    }
    BackupSchedule s;
    // A set name with a quote in it is refused, not escaped. The name also appears unquoted in the
    // tag at the end of the line.
    EXPECT_THROW(CrontabLine(s, QStringLiteral("x'; rm"), QStringLiteral("/opt/Tavrox"), QString()), DbError);
    s.backType = 8;
    s.backNum = 0;
    // A weekly schedule with no day chosen has nothing to put in the weekday field, so it throws.
    EXPECT_THROW(CrontabLine(s, QStringLiteral("yszt"), QStringLiteral("/opt/Tavrox"), QString()), DbError);
}

// Without crontab: a systemd user timer at the time and weekdays, its service running the same
// command with every value taken literally.
TEST(BackupScheduleLine, SystemdUnitsCarryTheTimeTheDaysAndOneWordPerValue)
{
    BackupSchedule s;
    s.backTime = QTime(2, 30);
    // The folder holds a space, a percent sign, quotes, a dollar sign and a backslash, each of
    // which has a meaning in a unit file.
    s.pathFile = QStringLiteral("/srv/b %d \"$HOME\"\\x");
    SystemdUnits u = SystemdTimerUnits(s, QStringLiteral("yszt"), QStringLiteral("/opt/Tavrox"), QStringLiteral("/home/t%1"));
    // systemd expands % specifiers and $ variables, so the literal characters are doubled: "%d"
    // becomes "%%d" and "$HOME" becomes "$$HOME". Quotes and backslashes get a backslash in front.
    // The percent sign in the home folder is doubled too.
    EXPECT_EQ(u.service, QStringLiteral("[Unit]\nDescription=Tavro scheduled backup of yszt\n\n[Service]\nType=oneshot\n"
                                        "Environment=\"TAVRO_HOME=/home/t%%1\"\n"
                                        "ExecStart=\"/opt/Tavrox\" --backup \"yszt\" \"/srv/b %%d \\\"$$HOME\\\"\\\\x\"\n"));
    EXPECT_EQ(u.timer, QStringLiteral("[Unit]\nDescription=Tavro scheduled backup of yszt\n\n[Timer]\nOnCalendar=*-*-* 02:30:00\n\n"
                                      "[Install]\nWantedBy=timers.target\n"));
    s.backType = 8;
    s.backNum = 2 | 32;
    s.backTime = QTime(23, 5);
    // The same mask as in the crontab test, 2 | 32, comes out here as day names in front of the
    // date pattern.
    EXPECT_TRUE(SystemdTimerUnits(s, QStringLiteral("yszt"), QStringLiteral("/opt/Tavrox"), QString())
                    .timer.contains(QStringLiteral("\nOnCalendar=Mon,Fri *-*-* 23:05:00\n")));
    EXPECT_THROW(SystemdTimerUnits(s, QStringLiteral("x; rm"), QStringLiteral("/opt/Tavrox"), QString()), DbError);
}

// Runs the backup dialog against a scheduler script that works on a file in a scratch folder, so
// the tests can read and preset the table without touching the real crontab. The scheduler command
// is set outside the fixture object, so TearDown has to reset it.
class AutoBackup : public admintest::AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        // A skip inside the base SetUp only returns from that function, so it has to be tested
        // again here before the database is used.
        if (IsSkipped())
            return;
        // The tests expect this name in the scheduler entries, the unit names and the backup file
        // name.
        core::Login().CurrentDBName = dbName;
        grantAll("920007", {"01"});
        scratch = freshFolder("autobackup");
        // The folder must exist before the dialog saves, because a missing one is rejected.
        QDir().mkpath(scratch + QStringLiteral("/out"));
        table = scratch + QStringLiteral("/crontab");
        // The stand-in keeps the table in a file, answering as the real program does.
        const QString script = scratch + QStringLiteral("/crontab.sh");
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // With "-l" the script prints the table, or complains and exits with 1 while no table
        // exists; with "-" it replaces the whole table from standard input. Other arguments exit
        // with 2.
        f.write(QStringLiteral("#!/bin/sh\nf='%1'\nif [ \"$1\" = \"-l\" ]; then [ -f \"$f\" ] || { echo \"no crontab for tester\" >&2; exit 1; }; "
                               "cat \"$f\"; exit 0; fi\nif [ \"$1\" = \"-\" ]; then cat > \"$f\"; exit 0; fi\nexit 2\n")
                    .arg(table)
                    .toUtf8());
        // Closing writes out the buffered text before the script can be run.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setSchedulerCommand(script);
    }
    void TearDown() override
    {
        // Reset so that later tests do not call a script belonging to this one.
        setSchedulerCommand(QString());
        AdminFixture::TearDown();
    }

    // A table that was never written reads as empty text, so the checks for "no entry" need no
    // separate case.
    QString tableText()
    {
        QFile f(table);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString scratch, table;
};

TEST_P(AutoBackup, SavingTheScheduleInstallsTheSetsEntryAndStoppingRemovesIt)
{
    // A line belonging to something else is put in first, to show that saving and stopping leave
    // it alone.
    QFile other(table);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("0 5 * * * /usr/bin/true # someone else's\n");
    other.close();
    const QString folder = scratch + QStringLiteral("/out");
    runModal(QStringLiteral("N68"), [&](QWidget *form) {
        // A new schedule starts as daily, where weekdays do not apply.
        EXPECT_FALSE(form->findChild<TsuiRadioGroup *>(QStringLiteral("rgWeekDay"))->isEnabled());
        form->findChild<QTimeEdit *>(QStringLiteral("dtpBackTime"))->setTime(QTime(22, 15));
        auto *frequency = form->findChild<TsuiRadioGroup *>(QStringLiteral("suiDBRadioGroup2"));
        auto *days = form->findChild<TsuiRadioGroup *>(QStringLiteral("rgWeekDay"));
        frequency->item(1)->click();
        EXPECT_TRUE(days->isEnabled());
        days->item(6)->click();
        // Daily and back to weekly starts on Sunday again.
        frequency->item(0)->click();
        // Going back to weekly must have dropped the Saturday chosen before, which the index 0
        // below proves. Saturday is then clicked again, since the saved mask is expected to hold
        // it.
        frequency->item(1)->click();
        EXPECT_EQ(days->ItemIndex(), 0);
        days->item(6)->click();
        form->findChild<QLineEdit *>(QStringLiteral("edtPathFile"))->setText(folder);
        form->findChild<QPushButton *>(QStringLiteral("suibtackUp"))->click();
    });
    // A successful save shows no message; any text that did appear is printed with the failure.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join('|').toStdString();
    const Dataset row = db().query(QStringLiteral("SELECT BackType, BackNum, used, PathFile FROM XTBackUp"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.toInt(QStringLiteral("BackType")), 8);
    // Item 6 is stored as 1 << 6 = 64, which is why the crontab line below has weekday 6.
    EXPECT_EQ(row.toInt(QStringLiteral("BackNum")), 64);   // Saturday
    EXPECT_EQ(row.toInt(QStringLiteral("used")), 1);
    QStringList lines = tableText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("0 5 * * * /usr/bin/true # someone else's"));
    // The time 22:15 is written minute first.
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("15 22 * * 6 "))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral(" --backup '%1' '%2' # tavro-backup %1").arg(dbName, folder))) << lines.at(1).toStdString();

    // Shown again as saved; stopping takes the entry out and leaves the other.
    runModal(QStringLiteral("N68"), [&](QWidget *form) {
        // The stored mask 64 has to be turned back into item 6 when the dialog opens again.
        EXPECT_EQ(form->findChild<TsuiRadioGroup *>(QStringLiteral("rgWeekDay"))->ItemIndex(), 6);
        EXPECT_EQ(form->findChild<QTimeEdit *>(QStringLiteral("dtpBackTime"))->time(), QTime(22, 15));
        form->findChild<QCheckBox *>(QStringLiteral("chkStop"))->setChecked(true);
        form->findChild<QPushButton *>(QStringLiteral("suibtackUp"))->click();
    });
    // Stopping keeps the row and sets used to 0; only the scheduler entry goes.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT used FROM XTBackUp")).toInt(), 0);
    lines = tableText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList{QStringLiteral("0 5 * * * /usr/bin/true # someone else's")});
}

// A machine without crontab (as Debian installs it) gets the set's systemd user timer, enabled and
// started; stopping the schedule disables it and removes its units.
TEST_P(AutoBackup, WithoutCrontabTheScheduleIsASystemdUserTimer)
{
    // A path with no program behind it plays the machine without crontab.
    setSchedulerCommand(scratch + QStringLiteral("/no-such-crontab"));
    const QString calls = scratch + QStringLiteral("/systemctl.log");
    const QString script = scratch + QStringLiteral("/systemctl.sh");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // This script does nothing but append its arguments to the log, one line a call, so the order
    // of calls can be checked.
    f.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n").arg(calls).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setSystemdCommand(script);
    // The old value is kept to be put back at the end. A null array means the variable was not
    // set, which differs from being set but empty.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Unit files are then written under the scratch folder and not into the configuration of the
    // user running the tests.
    qputenv("XDG_CONFIG_HOME", (scratch + QStringLiteral("/config")).toUtf8());
    const QString units = scratch + QStringLiteral("/config/systemd/user/tavro-backup-") + dbName;
    const auto callLog = [&] {
        QFile log(calls);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    };
    const QString folder = scratch + QStringLiteral("/out");
    runModal(QStringLiteral("N68"), [&](QWidget *form) {
        form->findChild<QTimeEdit *>(QStringLiteral("dtpBackTime"))->setTime(QTime(22, 15));
        form->findChild<QLineEdit *>(QStringLiteral("edtPathFile"))->setText(folder);
        form->findChild<QPushButton *>(QStringLiteral("suibtackUp"))->click();
    });
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join('|').toStdString();
    QFile timer(units + QStringLiteral(".timer")), service(units + QStringLiteral(".service"));
    ASSERT_TRUE(timer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(timer.readAll()).contains(QStringLiteral("\nOnCalendar=*-*-* 22:15:00\n")));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(service.readAll()).contains(QStringLiteral(" --backup \"%1\" \"%2\"\n").arg(dbName, folder)));
    // The reload comes first so that systemd knows the new unit files when the timer is enabled.
    EXPECT_EQ(callLog(), (QStringList{QStringLiteral("--user daemon-reload"), QStringLiteral("--user enable --now tavro-backup-%1.timer").arg(dbName)}));

    runModal(QStringLiteral("N68"), [&](QWidget *form) {
        form->findChild<QCheckBox *>(QStringLiteral("chkStop"))->setChecked(true);
        form->findChild<QPushButton *>(QStringLiteral("suibtackUp"))->click();
    });
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_FALSE(QFile::exists(units + QStringLiteral(".timer")));
    EXPECT_FALSE(QFile::exists(units + QStringLiteral(".service")));
    // The first two log lines belong to the save, so mid(2) leaves the calls made by stopping.
    // Here the order is reversed: the timer is disabled while its unit is still known, and the
    // reload follows.
    EXPECT_EQ(callLog().mid(2), (QStringList{QStringLiteral("--user disable --now tavro-backup-%1.timer").arg(dbName), QStringLiteral("--user daemon-reload")}));
    // The crontab file must not have been written along the way.
    EXPECT_TRUE(tableText().isEmpty());
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    setSystemdCommand(QString());
}

TEST_P(AutoBackup, TheFolderIsChecked)
{
    runModal(QStringLiteral("N68"), [&](QWidget *form) {
        form->findChild<QLineEdit *>(QStringLiteral("edtPathFile"))->setText(QStringLiteral("/no/such/folder/"));
        form->findChild<QPushButton *>(QStringLiteral("suibtackUp"))->click();
    });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("您输入的文件路径不存在！")});
    // The folder check comes before any saving, so neither a row nor a scheduler entry may exist.
    EXPECT_EQ(count(db(), QStringLiteral("XTBackUp")), 0);
    EXPECT_TRUE(tableText().isEmpty());
}

// What the scheduler runs: the program's backup command writes a file that restores.
TEST_P(AutoBackup, TheBackupCommandWritesAFileThatRestores)
{
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('K1','CK01','总仓',0)");
    const tavro::ConnectParams p = tavro::test::paramsFor(engine());
    // The command receives only a set name and a folder, so the server settings are written to the
    // program's home before it runs. For SQLite the server is given as ".".
    core::WriteServerSettings({engine() == tavro::test::Engine::SQLite ? QStringLiteral(".") : p.server, p.user, p.password},
                              core::programHome() + QStringLiteral("/ConfigServer.ini"));
    db::ensureRegistry(db());
    // The set is left while its registry entry is made, and selected again afterwards.
    db().useDatabase(QString());
    db::AccountInfo info;
    // The database name is part of the account name, so the later removal by name finds the entry
    // made here.
    info.accountName = QStringLiteral("定时备份帐套") + dbName;
    info.dbName = dbName;
    db::registerAccountSet(db(), info);
    db().useDatabase(dbName);
    const QString folder = scratch + QStringLiteral("/out");
    EXPECT_EQ(RunBackupCommand({QStringLiteral("Tavrox"), QStringLiteral("--backup"), dbName, folder}), 0);
    const QStringList files = QDir(folder).entryList({dbName + QStringLiteral("_*.dat")}, QDir::Files);
    // Exactly one file may match the set's name followed by an underscore, in a folder that was
    // empty before.
    ASSERT_EQ(files.size(), 1);
    const QString copy = scratchDatabaseName();
    db::restoreAccount(db(), QDir(folder).filePath(files.first()), copy);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT StoreName FROM JBStore WHERE StoreNo='K1'")).toString(), QStringLiteral("总仓"));
    db().useDatabase(QString());
    // The entry is taken out again so that it does not stay in the registry after the test.
    db::unregisterAccountSetNamed(db(), info.accountName);

    // An unregistered set is refused.
    EXPECT_EQ(RunBackupCommand({QStringLiteral("Tavrox"), QStringLiteral("--backup"), QStringLiteral("nosuchset"), folder}), 1);
    // Recognising the command depends on the arguments: the program name alone is a normal start.
    EXPECT_TRUE(IsBackupCommand({QStringLiteral("Tavrox"), QStringLiteral("--backup"), dbName, folder}));
    EXPECT_FALSE(IsBackupCommand({QStringLiteral("Tavrox")}));
}

// The TEST_P cases above run only through this instantiation, with engine() telling them which
// database they are on. The two BackupScheduleLine tests need no database and run once.
TAVRO_INSTANTIATE_ENGINES(AutoBackup);

} // namespace
