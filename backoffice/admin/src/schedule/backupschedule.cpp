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
#include <QProcess>
#include <cstdio>

namespace tavro::admin {

namespace {

QString &schedulerProgram()
{
    static QString program = QStringLiteral("crontab");
    return program;
}

// A value as one word of the shell, whatever it holds.
QString shellQuoted(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString marker(const QString &dbName)
{
    return QStringLiteral("# tavro-backup ") + dbName;
}

QString runScheduler(const QStringList &args, const QByteArray &input, bool *missingTable = nullptr)
{
    QProcess p;
    p.start(schedulerProgram(), args);
    if (!p.waitForStarted(10000))
        throw DbError(QStringLiteral("无法运行系统计划任务程序%1！").arg(schedulerProgram()));
    if (!input.isNull())
        p.write(input);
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

} // namespace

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
    const QDateTime time(QDate(1900, 1, 1), s.backTime);
    Transaction t(conn);
    const QVariant id = conn.scalar(QStringLiteral("SELECT MIN(Id) FROM XTBackUp"));
    const Params values{s.pathFile, time, s.backType, s.backNum, s.used};
    if (id.isNull())
        conn.exec(QStringLiteral("INSERT INTO XTBackUp (PathFile, BackTime, BackType, BackNum, used) VALUES (?, ?, ?, ?, ?)"), values);
    else
        conn.exec(QStringLiteral("UPDATE XTBackUp SET PathFile=?, BackTime=?, BackType=?, BackNum=?, used=? WHERE Id=?"), values + Params{id});
    t.commit();
}

QString CrontabLine(const BackupSchedule &s, const QString &dbName, const QString &program, const QString &home)
{
    sql::requireDatabaseName(dbName);
    QString days = QStringLiteral("*");
    if (s.backType == 8) {
        QStringList list;
        for (int day = 0; day < 7; ++day)
            if (s.backNum & (1 << day))
                list << QString::number(day);   // cron counts Sunday as 0
        if (list.isEmpty())
            throw DbError(QStringLiteral("请选择每周备份的日期！"));
        days = list.join(QLatin1Char(','));
    }
    QString command;
    if (!home.isEmpty())
        command = QStringLiteral("TAVRO_HOME=") + shellQuoted(home) + QLatin1Char(' ');
    command += shellQuoted(program) + QStringLiteral(" --backup ") + shellQuoted(dbName) + QLatin1Char(' ') + shellQuoted(s.pathFile);
    return QStringLiteral("%1 %2 * * %3 %4 %5").arg(s.backTime.minute()).arg(s.backTime.hour()).arg(days, command, marker(dbName));
}

void InstallBackupSchedule(const BackupSchedule &schedule, const QString &dbName)
{
    const QString line = schedule.used == 1
                             ? CrontabLine(schedule, dbName, QCoreApplication::applicationFilePath(), qEnvironmentVariable("TAVRO_HOME"))
                             : QString();
    bool missing = false;
    const QString current = runScheduler({QStringLiteral("-l")}, QByteArray(), &missing);
    QStringList lines;
    for (const QString &l : current.split(QLatin1Char('\n'))) {
        if (l.endsWith(marker(dbName)) || (l.isEmpty()))
            continue;
        lines << l;
    }
    if (!line.isEmpty())
        lines << line;
    runScheduler({QStringLiteral("-")}, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit());
}

void setSchedulerCommand(const QString &program)
{
    schedulerProgram() = program.isEmpty() ? QStringLiteral("crontab") : program;
}

QString ScheduledBackupFile(const QString &folder, const QString &dbName, const QDateTime &when)
{
    return QDir(folder).filePath(dbName + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".dat"));
}

bool IsBackupCommand(const QStringList &arguments)
{
    return arguments.size() >= 2 && arguments.at(1) == QLatin1String("--backup");
}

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
