/*
 * Reads program data files as UTF-8 text, lists them by suffix in name order, and drops a database
 * during cleanup without reporting database errors.
 */
#include "internal.h"

#include <QDir>
#include <QFile>

namespace tavro::db::detail {

QString readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("找不到程序数据文件%1！").arg(path));
    return QString::fromUtf8(f.readAll());
}

QStringList resourceFiles(const QString &folder, const QString &suffix)
{
    QStringList out;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &n : names) {
        if (n.endsWith(suffix, Qt::CaseInsensitive))
            out << n;
    }
    return out;
}

// Leaves the current database first, as it may be the one to drop. The switch has its own try, so
// it is still attempted after a failed drop.
void dropQuietly(Connection &conn, const QString &dbName, const QString &switchTo)
{
    try {
        conn.useDatabase(QString());
        if (conn.databaseExists(dbName))
            conn.dropDatabase(dbName);
    } catch (const DbError &) {
    }
    try {
        if (!switchTo.isEmpty() && switchTo.compare(dbName, Qt::CaseInsensitive) != 0 && conn.databaseExists(switchTo))
            conn.useDatabase(switchTo);
    } catch (const DbError &) {
    }
}

} // namespace tavro::db::detail
