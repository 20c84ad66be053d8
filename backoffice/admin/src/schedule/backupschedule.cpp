/*
 * Stores the backup schedule in XTBackUp, turns it into an entry of the system scheduler, and
 * carries out the backup when the scheduler starts the program with --backup.
 * InstallBackupSchedule picks the way: a line in the user's crontab where that program is found,
 * otherwise a systemd user service and timer. Both forms run the same command, which
 * RunBackupCommand answers without any dialog, reading the server settings from the configuration
 * file. The scheduler programs are held in replaceable statics, and external calls go through
 * runScheduler, which turns failures into DbError.
 */
#include "schedule/backupschedule.h"

#include "tavro/admin/backupcommand.h"
#include "tavro/core/config.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/dmfm.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqltext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>

namespace tavro::admin {

namespace {

// Returns a reference to the static, so setSchedulerCommand can replace the program for later
// calls.
QString &schedulerProgram()
{
    static QString program = QStringLiteral("crontab");
    return program;
}

QString &systemdProgram()
{
    static QString program = QStringLiteral("systemctl");
    return program;
}

// A value as one word of the shell, whatever it holds.
QString shellQuoted(const QString &value)
{
    // A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
    // escaped quote and opens the word again: a'b becomes 'a'\''b'.
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Ends the set's crontab line and is how InstallBackupSchedule finds it again. Changing this text
// would leave earlier entries in the table beside the new one.
QString marker(const QString &dbName)
{
    return QStringLiteral("# tavro-backup ") + dbName;
}

// Runs the program to its end and returns its standard output. A failed start, no finish within 30
// seconds, a crash or a non-zero exit code throws DbError. The default program is looked up at
// each call, so a replaced command takes effect at once.
QString runScheduler(const QStringList &args, const QByteArray &input, bool *missingTable = nullptr,
                     const QString &program = schedulerProgram())
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        throw DbError(QStringLiteral("无法运行系统计划任务程序%1！").arg(program));
    if (!input.isNull())
        p.write(input);
    // Closing the channel signals end of input; without it "crontab -" would keep waiting for more
    // lines until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        throw DbError(QStringLiteral("系统计划任务程序没有响应！"));
    }
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        // Reading a table the user never had is no error: it is empty.
        if (missingTable && err.contains(QLatin1String("no crontab"), Qt::CaseInsensitive)) {
            *missingTable = true;
            return {};
        }
        throw DbError(QStringLiteral("设置系统计划任务失败！原因：") + err);
    }
    return out;
}

// A value as one word of a systemd unit's command line: quoted, with its escapes, specifiers
// and variables taken literally.
QString unitQuoted(const QString &value)
{
    QString v;
    for (const QChar c : value) {
        // The backslash goes before a quote or backslash, while "%" and "$" are doubled after
        // being added: 5% becomes 5%%. A line break must be written as \n, since a real one would
        // end the setting in the unit file.
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            v += QLatin1Char('\\');
        if (c == QLatin1Char('\n')) {
            v += QStringLiteral("\\n");
            continue;
        }
        v += c;
        if (c == QLatin1Char('%') || c == QLatin1Char('$'))
            v += c;
    }
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString unitName(const QString &dbName)
{
    return QStringLiteral("tavro-backup-") + dbName;
}

QString unitFolder()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    return (config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config) + QStringLiteral("/systemd/user");
}

// The flush is part of the check because the data may still sit in the buffer after write(), and
// an error on closing in the destructor would go unnoticed.
void writeUnit(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0 || !f.flush())
        throw DbError(QStringLiteral("设置系统计划任务失败！原因：") + f.errorString());
}

// Without crontab the entry is a timer of the user's systemd.
void InstallSystemdTimer(const BackupSchedule &schedule, const QString &dbName)
{
    // The name becomes part of file names and of systemctl arguments, so it is checked before
    // either is built.
    sql::requireDatabaseName(dbName);
    const QString name = unitName(dbName), folder = unitFolder();
    const auto systemctl = [](const QStringList &args) { runScheduler(QStringList{QStringLiteral("--user")} + args, QByteArray(), nullptr, systemdProgram()); };
    const QString timer = folder + QLatin1Char('/') + name + QStringLiteral(".timer");
    const QString service = folder + QLatin1Char('/') + name + QStringLiteral(".service");
    if (schedule.used != 1) {
        // The timer file tells whether the set was ever scheduled; without it there is nothing to
        // stop and systemctl is not called. The timer is disabled while its file still exists,
        // because systemctl needs the unit to undo the enabling.
        if (QFile::exists(timer)) {
            systemctl({QStringLiteral("disable"), QStringLiteral("--now"), name + QStringLiteral(".timer")});
            QFile::remove(timer);
            QFile::remove(service);
            systemctl({QStringLiteral("daemon-reload")});
        }
        return;
    }
    const SystemdUnits units =
        SystemdTimerUnits(schedule, dbName, QCoreApplication::applicationFilePath(), qEnvironmentVariable("TAVRO_HOME"));
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("设置系统计划任务失败！原因：无法创建目录") + folder);
    writeUnit(service, units.service);
    writeUnit(timer, units.timer);
    // systemd works from the units it has loaded, so it must read the new files before the timer
    // is enabled. --now also starts the timer in this session instead of waiting for the next one.
    systemctl({QStringLiteral("daemon-reload")});
    systemctl({QStringLiteral("enable"), QStringLiteral("--now"), name + QStringLiteral(".timer")});
}

} // namespace

// Takes the row with the lowest Id, the same one SaveBackupSchedule updates. Null columns fall
// back to daily, Sunday and active, and a weekday mask of 0 also becomes 1, so a weekly schedule
// read here has a day set.
BackupSchedule ReadBackupSchedule(Connection &conn)
{
    BackupSchedule s;
    const Dataset rows = conn.query(QStringLiteral("SELECT PathFile, BackTime, BackType, BackNum, used FROM XTBackUp ORDER BY Id LIMIT 1"));
    if (rows.isEmpty())
        return s;
    s.pathFile = rows.text(QStringLiteral("PathFile"));
    s.backTime = rows.toDateTime(QStringLiteral("BackTime")).time();
    s.backType = rows.isNull(QStringLiteral("BackType")) ? 4 : rows.toInt(QStringLiteral("BackType"));
    s.backNum = rows.isNull(QStringLiteral("BackNum")) || rows.toInt(QStringLiteral("BackNum")) == 0 ? 1 : rows.toInt(QStringLiteral("BackNum"));
    s.used = rows.isNull(QStringLiteral("used")) ? 1 : rows.toInt(QStringLiteral("used"));
    return s;
}

void SaveBackupSchedule(Connection &conn, const BackupSchedule &s)
{
    // BackTime is stored as a full date and time, so a fixed day is put in front; reading takes
    // only the time part.
    const QDateTime time(QDate(1900, 1, 1), s.backTime);
    // Finding the row and writing it share one transaction, which is undone if either statement
    // throws before the commit.
    Transaction t(conn);
    const QVariant id = conn.scalar(QStringLiteral("SELECT MIN(Id) FROM XTBackUp"));
    const Params values{s.pathFile, time, s.backType, s.backNum, s.used};
    if (id.isNull())
        conn.exec(QStringLiteral("INSERT INTO XTBackUp (PathFile, BackTime, BackType, BackNum, used) VALUES (?, ?, ?, ?, ?)"), values);
    else
        conn.exec(QStringLiteral("UPDATE XTBackUp SET PathFile=?, BackTime=?, BackType=?, BackNum=?, used=? WHERE Id=?"), values + Params{id});
    t.commit();
}

namespace {

// The weekdays of a weekly schedule (empty for a daily one), as cron's numbers (Sunday 0) or
// systemd's names.
QStringList weekdays(const BackupSchedule &s, bool names)
{
    static const char *const dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QStringList list;
    if (s.backType != 8)
        return list;
    for (int day = 0; day < 7; ++day)
        if (s.backNum & (1 << day))
            list << (names ? QString::fromLatin1(dayNames[day]) : QString::number(day));
    // Callers take an empty list to mean daily, so a weekly schedule without days must throw here
    // or it would run every day.
    if (list.isEmpty())
        throw DbError(QStringLiteral("请选择每周备份的日期！"));
    return list;
}

} // namespace

QString CrontabLine(const BackupSchedule &s, const QString &dbName, const QString &program, const QString &home)
{
    sql::requireDatabaseName(dbName);
    const QStringList list = weekdays(s, false);
    const QString days = list.isEmpty() ? QStringLiteral("*") : list.join(QLatin1Char(','));
    QString command;
    if (!home.isEmpty())
        command = QStringLiteral("TAVRO_HOME=") + shellQuoted(home) + QLatin1Char(' ');
    command += shellQuoted(program) + QStringLiteral(" --backup ") + shellQuoted(dbName) + QLatin1Char(' ') + shellQuoted(s.pathFile);
    // cron ends the command at an unescaped "%", quoted or not.
    command.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    // A daily backup at 02:30 starts with "30 2 * * *", and Monday and Wednesday end that part in
    // "1,3". The three texts go in through one arg() call, which replaces them in a single pass,
    // so a "%1" inside a path is not taken for a placeholder.
    return QStringLiteral("%1 %2 * * %3 %4 %5").arg(s.backTime.minute()).arg(s.backTime.hour()).arg(days, command, marker(dbName));
}

SystemdUnits SystemdTimerUnits(const BackupSchedule &s, const QString &dbName, const QString &program, const QString &home)
{
    sql::requireDatabaseName(dbName);
    const QStringList days = weekdays(s, true);
    const QString description = QStringLiteral("Description=Tavro scheduled backup of ") + dbName + QLatin1Char('\n');
    SystemdUnits u;
    u.service = QStringLiteral("[Unit]\n") + description + QStringLiteral("\n[Service]\nType=oneshot\n");
    if (!home.isEmpty())
        u.service += QStringLiteral("Environment=") + unitQuoted(QStringLiteral("TAVRO_HOME=") + home) + QLatin1Char('\n');
    u.service += QStringLiteral("ExecStart=") + unitQuoted(program) + QStringLiteral(" --backup ") + unitQuoted(dbName) + QLatin1Char(' ')
                 + unitQuoted(s.pathFile) + QLatin1Char('\n');
    // Weekdays are followed by a space and come before the date pattern: "Mon,Wed *-*-* 02:30:00",
    // or just "*-*-* 02:30:00" for a daily backup. WantedBy=timers.target is what the later
    // "enable" hooks the timer to.
    u.timer = QStringLiteral("[Unit]\n") + description + QStringLiteral("\n[Timer]\nOnCalendar=%1*-*-* %2\n\n[Install]\nWantedBy=timers.target\n")
                                                       .arg(days.isEmpty() ? QString() : days.join(QLatin1Char(',')) + QLatin1Char(' '),
                                                            s.backTime.toString(QStringLiteral("HH:mm:00")));
    return u;
}

void InstallBackupSchedule(const BackupSchedule &schedule, const QString &dbName)
{
    if (QStandardPaths::findExecutable(schedulerProgram()).isEmpty()) {
        InstallSystemdTimer(schedule, dbName);
        return;
    }
    // The line is built before the table is read, so a bad set name or an empty weekday mask
    // throws with the table untouched. A stopped schedule gives an empty line, and the rewrite
    // below then only removes the old entry.
    const QString line = schedule.used == 1
                             ? CrontabLine(schedule, dbName, QCoreApplication::applicationFilePath(), qEnvironmentVariable("TAVRO_HOME"))
                             : QString();
    // The value is not read afterwards. Passing the pointer is what lets runScheduler return an
    // empty table for a user without a crontab instead of throwing.
    bool missing = false;
    const QString current = runScheduler({QStringLiteral("-l")}, QByteArray(), &missing);
    QStringList lines;
    for (const QString &l : current.split(QLatin1Char('\n'))) {
        // The whole marker is compared, not just the set name, so a set named B does not remove
        // the entry of a set named AB. Blank lines are dropped as well.
        if (l.endsWith(marker(dbName)) || (l.isEmpty()))
            continue;
        lines << l;
    }
    if (!line.isEmpty())
        lines << line;
    // "crontab -" replaces the entire table with its input, which is why the other entries are
    // sent along. The last line needs its line end, or crontab may refuse it.
    runScheduler({QStringLiteral("-")}, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit());
}

void setSchedulerCommand(const QString &program)
{
    schedulerProgram() = program.isEmpty() ? QStringLiteral("crontab") : program;
}

void setSystemdCommand(const QString &program)
{
    systemdProgram() = program.isEmpty() ? QStringLiteral("systemctl") : program;
}

QString ScheduledBackupFile(const QString &folder, const QString &dbName, const QDateTime &when)
{
    // The time down to the second keeps runs apart and makes the files of one set sort by age.
    return QDir(folder).filePath(dbName + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".dat"));
}

// The first argument is the program itself. Two arguments are enough here, so an incomplete
// command still reaches RunBackupCommand and gets the usage text.
bool IsBackupCommand(const QStringList &arguments)
{
    return arguments.size() >= 2 && arguments.at(1) == QLatin1String("--backup");
}

// Returns the exit code: 0 with the file's path on standard output, 1 with the reason on standard
// error.
int RunBackupCommand(const QStringList &arguments)
{
    const auto fail = [](const QString &text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return 1;
    };
    if (arguments.size() != 4)
        return fail(QStringLiteral("用法：Tavrox --backup <帐套数据库名> <备份目录>"));
    const QString dbName = arguments.at(2), folder = arguments.at(3);
    try {
        db::init();
        const core::ServerSettings server = core::ReadServerSettings(core::programHome() + QLatin1Char('/') + core::ini::ConfigFileName);
        Connection conn;
        if (!core::ConnectServer(conn, server.server, server.admin, server.password, QStringLiteral("MSDB")))
            return fail(QStringLiteral("无法连接到服务器！"));
        // The name must belong to a registered account set, compared without regard to case,
        // before a backup is tried; a set removed after scheduling ends with an error message
        // here.
        bool registered = false;
        for (const db::AccountInfo &a : db::accountSets(conn))
            registered |= a.dbName.compare(dbName, Qt::CaseInsensitive) == 0;
        if (!registered)
            return fail(QStringLiteral("帐套数据库“%1”不存在！").arg(dbName));
        const QString file = ScheduledBackupFile(folder, dbName, QDateTime::currentDateTime());
        db::backupAccount(conn, dbName, file);
        std::printf("%s\n", file.toLocal8Bit().constData());
        return 0;
    } catch (const DbError &e) {
        return fail(QStringLiteral("备份数据失败！") + e.text());
    }
}

} // namespace tavro::admin
