// The backup and restore dialogs, opened through their menu commands by a plain operator with
// their rights.
#include "adminfixture.h"

#include "tavro/core/recovery.h"
#include "tavro/database/accountdb.h"
#include "tavro/widgets/gridexport.h"
#include "backup/backuppath.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tavro;
using namespace tavro::admintest;

namespace {

class BackupDialogs : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        if (IsSkipped())
            return;
        core::Login().CurrentDBName = dbName;
        core::Login().CurrentAccountName = QStringLiteral("演示帐套");
        grantAll("920002", {"01"});
        grantAll("920003", {"01"});
        folder = freshFolder("backups");
    }

    // Types path into the dialog of item and starts it; answers the questions with answers.
    void run(const QString &item, const QString &path, QList<QMessageBox::StandardButton> answers = {})
    {
        messages.answers = answers;
        runModal(item, [&](QWidget *form) {
            auto *box = form->findChild<QLineEdit *>(item == QLatin1String("NXTBackUp") ? QStringLiteral("dbeBackUpDir") : QStringLiteral("dbeRestoreDir"));
            box->setText(path);
            form->findChild<QPushButton *>(QStringLiteral("suibtackUp"))->click();
            pumpEvents();
        });
    }

    QString folder;
};

TEST_P(BackupDialogs, TheBackupChecksItsPathAndWritesAFileThatRestores)
{
    struct Case {
        QString path;
        QList<QMessageBox::StandardButton> answers;
        QStringList texts;
        bool written;
    };
    const QString file = folder + QStringLiteral("/set.dat");
    const Case cases[] = {
        {QStringLiteral("  "), {}, {QStringLiteral("请输入备份路径名！")}, false},
        {QStringLiteral("/no/such/folder/x.dat"), {}, {QStringLiteral("您输入的文件路径不存在！")}, false},
        {QStringLiteral("bare.dat"), {QMessageBox::No}, {QStringLiteral("你没有选择路径，系统将保存到默认的数据库备份目录，是否继续？")}, false},
        {file, {}, {QStringLiteral("备份数据完成！")}, true},
    };
    for (const Case &c : cases) {
        messages.clear();
        run(QStringLiteral("NXTBackUp"), c.path, c.answers);
        EXPECT_EQ(messages.texts(), c.texts) << c.path.toStdString();
    }
    EXPECT_EQ(db::backupSchemaVersion(file), db::latestSchemaVersion());

    // A folder takes a file named after the set and the time, and the operator is told which.
    const QString inner = folder + QStringLiteral("/into");
    ASSERT_TRUE(QDir().mkpath(inner));
    messages.clear();
    run(QStringLiteral("NXTBackUp"), inner);
    const QStringList written = QDir(inner).entryList({dbName + QStringLiteral("_*.dat")}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("备份数据完成！\r\n备份文件：") + QDir::toNativeSeparators(inner + QLatin1Char('/') + written.first())});
    EXPECT_EQ(db::backupSchemaVersion(inner + QLatin1Char('/') + written.first()), db::latestSchemaVersion());
    // A failed backup says so in the error box, with the error icon.
    messages.clear();
    run(QStringLiteral("NXTBackUp"), QStringLiteral("/proc/x.dat"));
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("备份数据失败！")});
    EXPECT_EQ(messages.last().icon, QMessageBox::Critical);

    // The file chooser, pressed by key, offers a file of the set in the default backup folder; the
    // name chosen gets the extension it lacks, never a second one, and the backup writes exactly it.
    struct Chosen {
        QString chosen, shown;
    };
    const Chosen chosen[] = {{folder + QStringLiteral("/typed.dat"), folder + QStringLiteral("/typed.dat")},
                             {folder + QStringLiteral("/UPPER.DAT"), folder + QStringLiteral("/UPPER.DAT")},
                             {folder + QStringLiteral("/plain"), folder + QStringLiteral("/plain.dat")},
                             {folder + QStringLiteral("/two.dat.bak"), folder + QStringLiteral("/two.dat.bak.dat")}};
    for (const Chosen &c : chosen) {
        SCOPED_TRACE(c.chosen.toStdString());
        QString offered;
        ScopedSaveFileDialog chooser([&](QWidget *, const QString &, const QString &, const QString &start) {
            offered = start;
            return c.chosen;
        });
        QString shown;
        messages.clear();
        runModal(QStringLiteral("NXTBackUp"), [&](QWidget *form) {
            auto *dir = form->findChild<QPushButton *>(QStringLiteral("btDir"));
            dir->setFocus();
            QTest::keyClick(dir, Qt::Key_Space);
            auto *box = form->findChild<QLineEdit *>(QStringLiteral("dbeBackUpDir"));
            shown = box->text();
            auto *start = form->findChild<QPushButton *>(QStringLiteral("suibtackUp"));
            start->setFocus();
            QTest::keyClick(start, Qt::Key_Space);
            pumpEvents();
        });
        const QFileInfo offer(offered);
        EXPECT_EQ(offer.absolutePath(), QFileInfo(admin::DefaultBackupFolder()).absoluteFilePath());
        EXPECT_TRUE(offer.fileName().startsWith(dbName + QLatin1Char('_'))) << offered.toStdString();
        EXPECT_TRUE(offer.fileName().endsWith(QLatin1String(".dat"))) << offered.toStdString();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("备份数据完成！")});
        EXPECT_EQ(db::backupSchemaVersion(c.shown), db::latestSchemaVersion());
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/typed.dat.dat")));
}

TEST_P(BackupDialogs, TheRestorePutsTheBackupInPlaceOfTheSet)
{
    const QString file = folder + QStringLiteral("/set.dat");
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('K1','CK01','总仓',0)");
    // The backup's date is the clock's while it ran: compared with that span, not with today,
    // which a backup just before midnight has left behind.
    const qint64 before = QDateTime::currentDateTime().toSecsSinceEpoch();
    run(QStringLiteral("NXTBackUp"), file);
    const qint64 after = QDateTime::currentDateTime().toSecsSinceEpoch();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(messages.last().text, QStringLiteral("备份数据完成！"));
    exec("DELETE FROM JBStore");

    // A plain operator granted the window is refused before anything is asked.
    messages.clear();
    run(QStringLiteral("NXTRestore"), file, {QMessageBox::Yes});
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("只有系统管理员才拥有此功能！")});
    EXPECT_EQ(count(db(), QStringLiteral("JBStore")), 0);
    logInAdministrator();

    // No at the warning changes nothing.
    messages.clear();
    run(QStringLiteral("NXTRestore"), file, {QMessageBox::No});
    // It says what goes with the set: all written since the backup, the tills' sales among them.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("警告：恢复以前的数据将覆盖现有帐套的数据，备份日期%1以后的数据都将丢失，其中包括各收银台在此之后的销售。\r确认要恢复数据吗？")
                                                .arg(db::backupDate(file).toString(QStringLiteral("yyyy-MM-dd hh:mm")))});
    const qint64 taken = db::backupDate(file).toSecsSinceEpoch();
    EXPECT_TRUE(taken >= before && taken <= after) << before << " " << taken << " " << after;
    EXPECT_EQ(count(db(), QStringLiteral("JBStore")), 0);

    // A folder is no backup file.
    messages.clear();
    run(QStringLiteral("NXTRestore"), folder, {QMessageBox::Yes});
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("请输入要恢复的备份文件名，而不是文件夹！"));
    EXPECT_EQ(count(db(), QStringLiteral("JBStore")), 0);

    // The fixture's own connection leaves the set, as a server session would be ended. The
    // program then ends as it says, without asking whether to end.
    conn->open(tavro::test::paramsFor(engine()));
    messages.clear();
    int quits = 0;
    const core::ApplicationQuitter previous = core::setApplicationQuitter([&quits] { ++quits; });
    run(QStringLiteral("NXTRestore"), file, {QMessageBox::Yes});
    pumpEvents();
    core::setApplicationQuitter(previous);
    core::resetApplicationQuitRequest();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("恢复数据完成,系统将自动退出，请重新登陆！")) << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.texts().size(), 2) << messages.texts().join('|').toStdString();
    EXPECT_EQ(db().currentDatabase(), dbName);
    EXPECT_EQ(count(db(), QStringLiteral("JBStore")), 1);

    // A damaged file is refused and the set stays.
    const QString bad = folder + QStringLiteral("/bad.dat");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a backup");
    f.close();
    messages.clear();
    run(QStringLiteral("NXTRestore"), bad, {QMessageBox::Yes});
    EXPECT_EQ(messages.texts().value(messages.texts().size() - 1), QStringLiteral("恢复数据失败！，可能有人正在使用该帐套"));
    EXPECT_EQ(db().currentDatabase(), dbName);
    EXPECT_EQ(count(db(), QStringLiteral("JBStore")), 1);
}

TAVRO_INSTANTIATE_ENGINES(BackupDialogs);

} // namespace
