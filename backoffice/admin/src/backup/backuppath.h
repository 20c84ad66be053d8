#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace tavro::admin {

// The folder a backup file named without a folder goes to.
QString DefaultBackupFolder();

// The path check of the backup dialogs: the trimmed text of box must be set (else emptyHint),
// its folder must exist (else "您输入的文件路径不存在！"), and a bare file name is put into the
// default backup folder after the operator agreed. Empty when the check failed or the operator
// declined; the box has the focus then.
QString CheckBackupPath(QLineEdit *box, const QString &emptyHint);

// Asks for a file with an open or save dialog of the program (replaceable in tests). The save
// dialog offers a file of the open set in the default backup folder.
QString AskBackupFile(QWidget *parent, bool save, const QString &title, const QString &filter);

// A backup file name with the ".dat" it lacks; one that has it (any letter case) as it is.
QString WithBackupSuffix(const QString &file);

} // namespace tavro::admin
