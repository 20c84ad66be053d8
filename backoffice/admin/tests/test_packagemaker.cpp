// The upgrade-package maker: the package it writes is checked whole by the reader, a damaged one
// is refused, and only the administrator makes one.
#include "adminfixture.h"
#include "upgrade/packagemaker.h"

#include "tavro/database/accountdb.h"
#include "tavro/database/upgradepackage.h"
#include "tavro/platform/sqldriver.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace tavro;
using namespace tavro::admin;

namespace {

// Runs the package maker against the fixture's database, once by direct call and once through its
// dialog. SetUp makes the database the login's current one and puts a small program file in a
// fresh home folder; the direct test passes both paths to the maker, then reads the results back
// from under that folder. The dialog test replaces the modal loop with a button click and compares
// the recorded messages.
class PackageMaker : public admintest::AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself.
        if (IsSkipped())
            return;
        core::Login().CurrentDBName = dbName;
        home = freshFolder("maker");
        program = home + QStringLiteral("/Tavrox");
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("program");
    }
    QString home, program;
};

TEST_P(PackageMaker, WritesAPackageTheReaderTrustsAndRefusesOnceDamaged)
{
    QStringList stages;
    MakeUpgradePackage(db(), dbName, home, program, [&](const QString &s) { stages << s; });
    EXPECT_EQ(stages.size(), 4);
    EXPECT_EQ(stages.last(), QStringLiteral("制作升级程序完成！"));
    for (const char *f : {"Upgrade.dat", "Data/Tavr.dat", "Pack/Upgrade.dat", "Pack/Tavrox", "Pack/Data/Tavr.dat"})
        EXPECT_TRUE(QFile::exists(QDir(home).filePath(QString::fromLatin1(f)))) << f;
    {
        db::UpgradePackage package(QDir(home).filePath(QStringLiteral("Pack/Upgrade.dat")));
        EXPECT_EQ(package.highestVersion(), db::latestSchemaVersion());
        // Pending versions come in ascending order; none after the highest.
        const QList<db::Migration> shipped = db::shippedMigrations(db().driver().engineName());
        // The fourth version from the end is the starting point and is itself excluded: with ten
        // shipped, index 6 leaves 7, 8 and 9. This needs at least four shipped migrations.
        const QList<db::UpgradeScript> scripts = package.scriptsAfter(shipped.at(shipped.size() - 4).version, db().driver().engineName());
        ASSERT_EQ(scripts.size(), 3);
        EXPECT_LT(scripts.at(0).version, scripts.at(1).version);
        EXPECT_TRUE(package.scriptsAfter(db::latestSchemaVersion(), db().driver().engineName()).isEmpty());
    }
    EXPECT_EQ(db::backupSchemaVersion(QDir(home).filePath(QStringLiteral("Pack/Data/Tavr.dat"))), db::latestSchemaVersion());

    // One byte changed anywhere after the header: refused before anything of it is used.
    QFile f(QDir(home).filePath(QStringLiteral("Upgrade.dat")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // XOR with a non-zero mask always alters the byte (0x00 becomes 0x5a) and keeps the length, so
    // the refusal cannot come from a changed file size.
    bytes[bytes.size() - 100] = char(bytes.at(bytes.size() - 100) ^ 0x5a);
    // readAll leaves the position at the end; without the seek the write would append and leave
    // the original bytes intact.
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_THROW(db::UpgradePackage(f.fileName()), DbError);
}

TEST_P(PackageMaker, TheDialogIsTheAdministratorsAndAsksFirst)
{
    const auto make = [&](QList<QMessageBox::StandardButton> answers) {
        messages.answers = answers;
        // The runner must be in place before runModal, which hands it the form.
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            admintest::pumpEvents();
            form->findChild<QPushButton *>(QStringLiteral("suiButton5"))->click();
            return 0;
        });
        core::formRegistry().runModal(QStringLiteral("TfrmCreateUpgrade"), main.get());
    };
    // The operator holds a granted right here and is still refused.
    grantAll("920008", {"01"});
    make({});
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("只有系统管理员才拥有此功能！")});
    logInAdministrator();
    messages.clear();
    make({QMessageBox::No});
    // The exact list also shows that answering No brings no further message.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("制作前必须先将本帐套数据全部重建，\r\n是否已经全部清空？")});
}

TAVRO_INSTANTIATE_ENGINES(PackageMaker);

} // namespace
