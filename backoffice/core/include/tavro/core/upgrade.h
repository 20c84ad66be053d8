#pragma once

#include <QString>
#include <functional>

namespace tavro::core {

// ---- files beside the program
inline const QString UpgradePackageFileName = QStringLiteral("Upgrade.dat");
// The template new account sets are made from, and the same set filled with the demo business.
inline const QString TemplateBackupFileName = QStringLiteral("Tavr.dat");
inline const QString DemoBackupFileName = QStringLiteral("yszt.dat");
// programHome() + "/Upgrade.dat": the upgrade package that ships with the program.
QString UpgradePackagePath();
// What the default account set is restored from: dataDir() + "/yszt.dat", so that a newcomer's
// first set holds the demo business and serves the tills; an installation that ships only the
// template (dataDir() + "/Tavr.dat") gets an empty default set.
QString DemoBackupPath();

// ---- the default account set
// The edition of this program: VersionFlag of the account sets it creates and registers.
inline constexpr int ProgramEdition = 12;
QString DemoDatabaseName();  // "TaDe12"
QString DemoAccountName();   // the edition label + "(默认帐套)"

// ---- schema versions
// A schema version is a migration number (XTUpgrade.CurrVersion), read as a release number with
// two decimals: migration 0412 is release 4.12. Crossing a hundred changes the whole-number part
// (0099 -> 0100 is 0.99 -> 1.00) and is a major upgrade, done by building a new account set and
// copying the old one's data into it; a migration that cannot run in place is therefore numbered
// at the next hundred. Every other upgrade runs the migrations in place.
inline constexpr int VersionsPerMajorRelease = 100;
bool IsMajorUpgrade(double current, double target);

// ---- seams for the windows of other modules
// The progress windows of the upgrade and the demo set receive their texts here; an empty text
// closes the window. No window by default.
using UpgradeProgressFn = std::function<void(const QString &text)>;
void setUpgradeProgress(UpgradeProgressFn fn);

// What a major upgrade runs to get its new account set: creates and registers one and answers its
// names, both empty when the user created none. The main window passes the account-set creation
// dialog (CreateUpgradeAccountInDialog, createaccount.h).
struct CreatedAccount {
    QString accountName;
    QString dbName;
};
using CreateAccountFn = std::function<CreatedAccount()>;

// ---- start-up duties
enum UpgradeResult { UpgradeFailed = 0, UpgradeNotDone = 1, UpgradeCompleted = 2 };

// Brings the account set open on the shared connection up to the highest version of the upgrade
// package, after asking and only for an administrator. Answers UpgradeResult:
// - UpgradeNotDone: no package, no newer version, declined, or not an administrator;
// - UpgradeCompleted: the set was upgraded (minor), or a new set was built and filled (major);
// - UpgradeFailed: nothing changed (minor: rolled back; major: the new set is dropped again).
// Errors escape for the caller to show before it ends the program: a damaged package (nothing
// of it has run), an account set without a readable version, no account set created for a major
// upgrade ("未创建升级帐套！"). createAccount makes the new set of a major upgrade.
int UpdateOldAccount(const CreateAccountFn &createAccount);

// Creates the registry when missing; when the server has no account set of this edition and no
// registry row with the default set's names, restores DemoBackupPath() as DemoDatabaseName(), its
// documents dated up to today, and registers it as DemoAccountName() (the first set of a server
// serves the tills). Does nothing when neither backup file is there. Failures are
// shown and leave the registry unchanged: a failed registration removes the restored database
// again, and an unregistered database of the default name is never overwritten (the restore is
// refused).
void CreateDemoAccount();

// Registers an account set of this edition in msdb.AccountInfo (colour and size groups off; the
// first account set of a server serves the tills). False, and nothing written, when either name is
// empty. Errors (a name already registered) reach the caller.
bool UpdateAccountInp(const QString &strAccount, const QString &strDBName, const QString &strSqlPath);

} // namespace tavro::core
