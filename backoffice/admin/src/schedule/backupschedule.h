#pragma once

// The scheduled backup without widgets: its settings (XTBackUp), the entry of the system
// scheduler that runs the program's own backup command, and that command's file naming.

#include "tavro/platform/connection.h"

#include <QString>
#include <QTime>

namespace tavro::admin {

struct BackupSchedule {
    QString pathFile;     // folder of the backups
    QTime backTime;       // time of day
    int backType = 4;     // 4 daily, 8 weekly
    int backNum = 1;      // weekdays of a weekly backup: Sunday 1, Monday 2, ... Saturday 64
    int used = 1;         // 1 active, 0 stopped
};

// The first XTBackUp row; defaults when there is none.
BackupSchedule ReadBackupSchedule(Connection &conn);
// Writes the settings into the first XTBackUp row (created when missing).
void SaveBackupSchedule(Connection &conn, const BackupSchedule &schedule);

// The scheduler's table line for the set (without line end): minute, hour, any day of month, any
// month, the weekdays ("*" daily), then the program with "--backup <set> <folder>", every value
// quoted for the shell, and the marker that names the set's entry. Throws DbError for a set
// name that is no database name or an empty weekday mask.
QString CrontabLine(const BackupSchedule &schedule, const QString &dbName, const QString &program, const QString &home);

// Where the machine has no crontab, the entry is a systemd user timer: a oneshot service running
// the same command (every value quoted for systemd, "%" and "$" literal) and a timer calling it at
// the time, on the weekdays of a weekly schedule.
struct SystemdUnits {
    QString service, timer;
};
SystemdUnits SystemdTimerUnits(const BackupSchedule &schedule, const QString &dbName, const QString &program, const QString &home);

// Puts the set's entry into the user's scheduler table (replacing an earlier one), or takes it
// out when the schedule is stopped; other entries stay as they are. Without crontab on the
// machine the entry is the set's systemd user timer (tavro-backup-<set>), written, enabled and
// started, or stopped and removed. Throws DbError with the
// scheduler's message when it cannot be read or written.
void InstallBackupSchedule(const BackupSchedule &schedule, const QString &dbName);

// The scheduler program ("crontab" on the search path by default); tests put a stand-in there.
void setSchedulerCommand(const QString &program);
// The systemd control program ("systemctl" by default); tests put a stand-in there.
void setSystemdCommand(const QString &program);

// The name the unattended backup gives its file.
QString ScheduledBackupFile(const QString &folder, const QString &dbName, const QDateTime &when);

} // namespace tavro::admin
