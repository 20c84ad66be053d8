/*
 * Turns what the operator types or picks into the name of a backup file, for the backup and
 * restore dialogs. Typed text goes through CheckBackupPath, where an empty answer tells the caller
 * to stop; the chooser goes through AskBackupFile, whose save branch builds its offer from the
 * logged-in set and the current time.
 */
#include "backup/backuppath.h"

#include "common/adminforms.h"
#include "schedule/backupschedule.h"

#include "tavro/core/loginstate.h"

#include "tavro/core/printing.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace tavro::admin {

QString DefaultBackupFolder()
{
    return core::programFolder(QStringLiteral("Backup"));
}

QString CheckBackupPath(QLineEdit *box, const QString &emptyHint)
{
    const QString path = box->text().trimmed();
    if (path.isEmpty()) {
        ShowHintBox(emptyHint);
        box->setFocus();
        return {};
    }
    const QString folder = QFileInfo(path).path();
    // QFileInfo gives "." as the folder of a bare name like "a.dat", which would pass the folder
    // test as the current directory.
    const bool bare = !path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\'));
    if (!bare) {
        if (!QDir(folder).exists()) {
            ShowErrorBox(u("您输入的文件路径不存在！"));
            box->setFocus();
            return {};
        }
        // The path may still be a folder; both dialogs test for that themselves.
        return path;
    }
    if (!AskYesNo(u("你没有选择路径，系统将保存到默认的数据库备份目录，是否继续？"), u("提示"), QMessageBox::Information))
        return {};
    return QDir(DefaultBackupFolder()).filePath(path);
}

QString AskBackupFile(QWidget *parent, bool save, const QString &title, const QString &filter)
{
    if (!save)
        return core::AskOpenFileName(parent, title, filter);
    // The save dialog starts in the default backup folder on the name a scheduled backup of the
    // open set would take, not on whatever folder the desktop calls the user's documents.
    const QString offered = ScheduledBackupFile(DefaultBackupFolder(), core::Login().CurrentDBName, QDateTime::currentDateTime());
    return AskSaveFileName(parent, title, filter, offered);
}

QString WithBackupSuffix(const QString &file)
{
    // "a.bak" becomes "a.bak.dat".
    return file.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".dat");
}

} // namespace tavro::admin
