/*
 * Brings a database up to a schema version by running numbered SQL scripts from the program's
 * resources. migrate picks the scripts for the connection's engine, and applyMigrations runs those
 * that are due, following each with its data step and a record in XTUpgrade. Later runs read that
 * table to learn the current version and which versions are still held by a placeholder. Metadata
 * is loaded only once the set stands at the latest version.
 */
#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/database/stock.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"

#include <QMap>
#include <QRegularExpression>
#include <cmath>

namespace tavro::db {

namespace {

const QString kSchemaFolder = detail::kResourceRoot + QStringLiteral("/schema");

// "0012_goods.sql" is version 12 for every engine; "0012_goods.postgresql.sql" only for one.
struct MigrationFile {
    int version = 0;
    QString engine;
    QString name;
};

QList<MigrationFile> migrationFiles()
{
    // The engine group is empty for a portable script. A name that doesn't fit, such as one with a
    // three-digit version, is skipped without an error.
    static const QRegularExpression re(QStringLiteral("^(\\d{4})_\\w+?(?:\\.([a-z]+))?\\.sql$"));
    QList<MigrationFile> out;
    for (const QString &name : detail::resourceFiles(kSchemaFolder, QStringLiteral(".sql"))) {
        const auto m = re.match(name);
        if (m.hasMatch())
            out.append({m.captured(1).toInt(), m.captured(2), name});
    }
    return out;
}

// Versions whose upgrade mends rows, and the step that does it.
struct DataStep {
    int version;
    void (*run)(Connection &);
};

constexpr DataStep kDataSteps[] = {
    {63, detail::mendDestroyedCosts},
    {64, putQuantitiesOnGrid},
};

} // namespace

void runDataStep(Connection &conn, int version)
{
    for (const DataStep &s : kDataSteps) {
        if (s.version == version)
            s.run(conn);
    }
}

QList<Migration> shippedMigrations(const QString &engineName)
{
    QMap<int, Migration> portable;
    QMap<int, Migration> specific;
    for (const MigrationFile &f : migrationFiles()) {
        if (!f.engine.isEmpty() && f.engine != engineName)
            continue;
        QMap<int, Migration> &map = f.engine.isEmpty() ? portable : specific;
        // A portable and an engine's own script may share a version, since each kind has its own
        // map; two of the same kind are refused.
        if (map.contains(f.version))
            throw DbError(QStringLiteral("数据库升级脚本版本号%1重复（%2）！").arg(f.version).arg(f.name));
        map.insert(f.version, Migration{f.version, f.name, detail::readResource(kSchemaFolder + QLatin1Char('/') + f.name)});
    }
    // insert replaces the value under an existing key, so the engine's own script wins over the
    // portable one. The map's key order also yields the list in ascending versions, which
    // applyMigrations needs.
    for (auto it = specific.cbegin(); it != specific.cend(); ++it)
        portable.insert(it.key(), it.value());
    return portable.values();
}

int latestSchemaVersion()
{
    int latest = 0;
    for (const MigrationFile &f : migrationFiles())
        latest = qMax(latest, f.version);
    return latest;
}

int schemaVersion(Connection &conn)
{
    if (!conn.tableExists(QStringLiteral("XTUpgrade")))
        return 0;
    const QVariant v = conn.scalar(QStringLiteral("SELECT MAX(CurrVersion) FROM XTUpgrade"));
    // CurrVersion is read as a floating number: the small addition lets 11.9999999999 count as 12,
    // while 12.5 still gives 12.
    return v.isNull() ? 0 : int(std::floor(v.toDouble() + 1e-9));
}

// Finds versions recorded under a script name ending in _reserved.sql; applyMigrations runs their
// scripts even when the set is already past them.
QList<int> placeholderVersions(Connection &conn)
{
    QList<int> out;
    if (!conn.tableExists(QStringLiteral("XTUpgrade")))
        return out;
    const Dataset rows = conn.query(QStringLiteral("SELECT UpgradeID, Description FROM XTUpgrade ORDER BY UpgradeID"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (rows.value(r, 1).toString().trimmed().endsWith(QLatin1String("_reserved.sql"), Qt::CaseInsensitive))
            out.append(rows.value(r, 0).toInt());
    }
    return out;
}

void applyMigrations(Connection &conn, const QList<Migration> &migrations, int toVersion)
{
    // Taking the last entry as the highest version relies on the list being in ascending order.
    const int latest = migrations.isEmpty() ? 0 : migrations.last().version;
    if (toVersion < 0)
        toVersion = latest;
    if (toVersion > latest)
        throw DbError(QStringLiteral("本程序的数据库结构最高为第%1版，不能升级到第%2版！").arg(latest).arg(toVersion));
    const int current = schemaVersion(conn);
    const QList<int> held = placeholderVersions(conn);
    // One transaction for the whole run: a set brought up many versions commits (and syncs its
    // file) once, and a run that fails anywhere leaves the set at the version it had.
    Transaction t(conn);
    for (const Migration &m : migrations) {
        const bool heldBack = held.contains(m.version);
        // With the set at 64 and 50 held, a run to 66 executes 50, 65 and 66. A target below the
        // current version undoes nothing.
        if ((m.version <= current && !heldBack) || m.version > toVersion)
            continue;
        try {
            conn.execSchema(m.text);
            runDataStep(conn, m.version);
            // A held version already has its row, so that row is updated; the new script name ends
            // the hold unless it too ends in _reserved.sql.
            if (heldBack)
                conn.exec(QStringLiteral("UPDATE XTUpgrade SET UpgradeDate=GetDate(), Description=? WHERE UpgradeID=?"), Params{m.name, m.version});
            else
                conn.exec(QStringLiteral("INSERT INTO XTUpgrade (UpgradeID, CurrVersion, UpgradeDate, Description) VALUES (?, ?, GetDate(), ?)"),
                          Params{m.version, double(m.version), m.name});
        } catch (const DbError &e) {
            // The kind and detail of the original error are passed on, so callers can still tell
            // failures apart.
            throw DbError(QStringLiteral("升级数据库到第%1版（%2）失败：%3").arg(m.version).arg(m.name, e.text()), e.kind(), e.detail());
        }
    }
    t.commit();
}

void migrate(Connection &conn, int toVersion)
{
    // The versions and the metadata of the latest one arrive together or not at all.
    Transaction t(conn);
    // Must be read before the scripts run, as the mending below depends on the starting version: a
    // new set (0) or one already at the latest skips it.
    const int before = schemaVersion(conn);
    applyMigrations(conn, shippedMigrations(conn.driver().engineName()), toVersion);
    // Metadata files describe the latest schema; an older set gets them when it arrives there.
    if (schemaVersion(conn) == latestSchemaVersion()) {
        loadSystemMetadata(conn);
        if (before > 0 && before < latestSchemaVersion())
            mendMoneyOffGrid(conn);
    }
    t.commit();
}

} // namespace tavro::db
