// Builds the data files that ship beside the programs: the template account-set backup ("Tavr.dat",
// restored by the account-set creation) and the upgrade package ("Upgrade.dat"). Both come from a fresh account set on the embedded engine in a temporary
// folder, so they always match the migrations and module SQL compiled into this build.
//
// The demo backup ("yszt.dat", the first start's default set) is a second fresh set filled with the
// shipped demo rows.
//
//   tavro_make_demo --backup <Data/Tavr.dat> [--package <Upgrade.dat>] [--demo <Data/yszt.dat>]

#include "tavro/database/accountdb.h"
#include "tavro/database/upgradepackage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace tavro;

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "tavro_make_demo: %s\n", text.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the default account-set backup and the upgrade package."));
    parser.addHelpOption();
    const QCommandLineOption backupOption(QStringLiteral("backup"), QStringLiteral("Default account-set backup to write."), QStringLiteral("file"));
    const QCommandLineOption packageOption(QStringLiteral("package"), QStringLiteral("Upgrade package to write."), QStringLiteral("file"));
    parser.addOption(backupOption);
    const QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("Demo account-set backup to write."), QStringLiteral("file"));
    parser.addOption(packageOption);
    parser.addOption(demoOption);
    parser.process(app);
    if (!parser.isSet(backupOption) && !parser.isSet(packageOption))
        return fail(QStringLiteral("nothing to write: give --backup and/or --package"));

    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QStringLiteral("cannot create a temporary folder"));
    try {
        db::init();
        const QString name = QStringLiteral("Tavr");
        Connection conn;
        ConnectParams p;
        p.server = QStringLiteral(".");
        p.dataFolder = folder.path();
        conn.open(p);
        db::createAccountDatabase(conn, name);
        if (parser.isSet(backupOption)) {
            const QString backup = parser.value(backupOption);
            db::backupAccount(conn, name, backup);
            // A template every user of the installation reads, not someone's private backup.
            QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        if (parser.isSet(packageOption))
            db::makeUpgradePackage(conn, parser.value(packageOption), db::shippedUpgradeScripts());
        if (parser.isSet(demoOption)) {
            const QString demo = QStringLiteral("yszt");
            db::createAccountDatabase(conn, demo);
            db::loadDemoData(conn);
            const QString file = parser.value(demoOption);
            db::backupAccount(conn, demo, file);
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        conn.close();
    } catch (const DbError &e) {
        return fail(e.text() + (e.detail().isEmpty() ? QString() : QStringLiteral(" (") + e.detail() + QLatin1Char(')')));
    }
    return 0;
}
