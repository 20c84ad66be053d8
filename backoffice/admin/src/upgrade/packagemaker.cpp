/*
 * Makes the package in three steps: export the system data, back up the set, then copy both
 * results and the program into Pack. The copies come last because they read what the first two
 * steps wrote. Each step is announced through stage before it starts, and its DbError is thrown
 * again with the step's name in front of "原因：" and the cause.
 */
#include "upgrade/packagemaker.h"

#include "tavro/database/accountdb.h"
#include "tavro/database/upgradepackage.h"
#include "tavro/platform/dberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavro::admin {

namespace {

// Copies over an earlier file; a copy that fails is an error, not a package with an old file.
void copyOver(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    const QString part = to + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a leftover part file would make the copy fail.
    QFile::remove(part);
    if (!QFile::copy(from, part))
        throw DbError(QStringLiteral("无法复制文件%1！").arg(from));
    // QFile::rename does not overwrite either. The old target is removed only once the new copy is
    // complete beside it.
    QFile::remove(to);
    if (!QFile::rename(part, to))
        throw DbError(QStringLiteral("无法写入文件%1！").arg(to));
}

} // namespace

void MakeUpgradePackage(Connection &conn, const QString &dbName, const QString &home, const QString &programFile,
                        const std::function<void(const QString &)> &stage)
{
    // stage may be empty, and calling an empty std::function would throw.
    const auto say = [&](const QString &text) {
        if (stage)
            stage(text);
    };
    const QDir dir(home);
    const QString package = dir.filePath(QStringLiteral("Upgrade.dat"));
    const QString backup = dir.filePath(QStringLiteral("Data/Tavr.dat"));
    say(QStringLiteral("正在导出系统数据到Upgrade文件中..............."));
    try {
        db::makeUpgradePackage(conn, package, db::shippedUpgradeScripts());
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("导出系统数据失败，制作失败！原因：") + e.text());
    }
    say(QStringLiteral("导出系统数据完毕！系统开始备份帐套数据到Data目录。。。。"));
    try {
        QDir().mkpath(dir.filePath(QStringLiteral("Data")));
        db::backupAccount(conn, dbName, backup);
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("备份帐套数据时失败，制作失败！原因：") + e.text());
    }
    say(QStringLiteral("备份数据完毕！正在拷贝升级程序到Pack目录下。。。。。!"));
    try {
        copyOver(package, dir.filePath(QStringLiteral("Pack/Upgrade.dat")));
        copyOver(programFile, dir.filePath(QStringLiteral("Pack/") + QFileInfo(programFile).fileName()));
        copyOver(backup, dir.filePath(QStringLiteral("Pack/Data/Tavr.dat")));
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("拷贝升级文件时失败，制作失败！原因：") + e.text());
    }
    say(QStringLiteral("制作升级程序完成！"));
}

} // namespace tavro::admin
