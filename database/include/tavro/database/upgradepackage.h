#pragma once

#include "tavro/platform/connection.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;

namespace tavro::db {

// The upgrade package "Upgrade.dat" that ships beside the programs. The file is a header (the
// magic "TAVROUPG", a big-endian 32-bit format number), the SHA-256 digest of the header and
// everything after the digest, and an SQLite database holding
// - XTUpgrade: one row per schema version (UpgradeID and CurrVersion = the migration number,
//   UpgradeDate, TableSQL = the migration script in "GO" batches, ProceViewSQL, Description =
//   the migration file), the columns of the account database's XTUpgrade;
// - XTUpgradeEngine (CurrVersion, EngineName, TableSQL): a script that replaces TableSQL on one
//   engine, for migrations with an engine-specific variant;
// - the system metadata tables of an account set at the package's version (upgradeMetadataTables()
//   and XTReport), with the account database's column names.
// The digest guards against damage, not against someone who rewrites the whole file.

// One schema version as the package carries it. Scripts are in the portable dialect with the
// schema type tokens ({IDENTITY}, {DATETIME}, ...) and are run after the engine has mapped them.
struct UpgradeScript {
    int version = 0;
    QString name;
    QString tableSql;
    QString proceViewSql;
    QMap<QString, QString> engineTableSql;  // engine name (SqlDriver::engineName) -> TableSQL there
};

// The migrations compiled into this program, one script per version.
QList<UpgradeScript> shippedUpgradeScripts();

// System metadata an upgrade replaces in the account database, in the order it deletes them.
// XTReport travels in the package as well but is merged, not replaced.
const QStringList &upgradeMetadataTables();

// Writes a package: scripts (versions 1, 2, 3 ... without gaps) and the metadata tables of source, an
// account set whose schema matches the last script. The file is written under a temporary name
// and renamed at the end, so a failure leaves an earlier file untouched.
void makeUpgradePackage(Connection &source, const QString &file, const QList<UpgradeScript> &scripts);

// A package read for an upgrade. The file is read once and its digest checked before anything in
// it is used; its database is opened from a private copy, so a later change of the file cannot
// reach the upgrade.
class UpgradePackage {
public:
    // Throws DbError (Kind::Connection) when the file is missing, is no package, or is damaged.
    explicit UpgradePackage(const QString &file);
    ~UpgradePackage();
    UpgradePackage(const UpgradePackage &) = delete;
    UpgradePackage &operator=(const UpgradePackage &) = delete;

    // The package's database (XTUpgrade, the metadata tables), for copying rows out of it.
    Connection &connection() { return m_conn; }
    // Largest CurrVersion of the package; 0 when it holds no version.
    int highestVersion();
    // The versions above after, ascending, with engineName's own scripts where there are any.
    QList<UpgradeScript> scriptsAfter(double after, const QString &engineName);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Connection m_conn;
};

} // namespace tavro::db
