/*
 * Builds and reads upgrade packages: one file made of a header, a SHA-256 digest and an embedded
 * database with the migration scripts and copied metadata tables. makeUpgradePackage fills that
 * database in a work folder, reads its bytes back and writes them behind header and digest. The
 * UpgradePackage constructor checks the same layout, unpacks the database into a work folder of
 * its own and keeps it open for highestVersion and scriptsAfter. Both directions share the layout
 * constants and digestOf, so a change to the layout has to suit writer and reader alike.
 */
#include "tavro/database/upgradepackage.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqltext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QDir>
#include <cerrno>
#include <csignal>
#include <memory>
#include <QtEndian>

namespace tavro::db {

namespace {

// Work folders of package copies carry the process id, so that the next run can tell the
// folders of killed runs (their process gone) from those of running ones and remove them.
const QString kWorkPrefix = QStringLiteral("tavro-upgrade-");

// For "tavro-upgrade-4711-Ab12Cd" the text after the prefix is cut at the first dash, giving 4711.
// Signal 0 delivers nothing and only asks whether the process exists; ESRCH means it does not,
// while a refusal for lack of rights means it is alive and its folder stays. A name without a
// number yields 0 and is skipped, since kill treats 0 and negative ids as process groups. The
// returned folder is deleted together with its QTemporaryDir.
std::unique_ptr<QTemporaryDir> workFolder()
{
    QDir temp(QDir::tempPath());
    const QStringList folders = temp.entryList({kWorkPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &f : folders) {
        const qint64 pid = f.mid(kWorkPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong();
        if (pid > 0 && pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(temp.filePath(f)).removeRecursively();
    }
    auto dir = std::make_unique<QTemporaryDir>(temp.filePath(kWorkPrefix + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")));
    if (!dir->isValid())
        throw DbError(QStringLiteral("无法创建临时目录！"));
    return dir;
}


const QByteArray kMagic = QByteArrayLiteral("TAVROUPG");
constexpr quint32 kFormat = 1;
constexpr int kFormatSize = 4;
constexpr int kDigestSize = 32;  // SHA-256
// The magic's 8 bytes and the 4 format bytes make a header of 12; the digest fills bytes 12 to 43
// and the payload starts at 44.
const int kHeaderSize = int(kMagic.size()) + kFormatSize;
const int kPayloadOffset = kHeaderSize + kDigestSize;

// The engines a migration may have a variant for ("NNNN_name.<engine>.sql").
const QStringList kEngines = {QStringLiteral("sqlite"), QStringLiteral("postgresql")};

// The header is hashed ahead of the payload, so the digest covers the format number as well.
// Writer and reader have to feed both parts in this order.
QByteArray digestOf(const QByteArray &header, const QByteArray &payload)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(header);
    hash.addData(payload);
    return hash.result();
}

// resize leaves the four added bytes undefined until qToBigEndian fills them. The fixed byte order
// makes format 1 read 00 00 00 01 whatever machine wrote the package.
QByteArray headerBytes(quint32 format)
{
    QByteArray h = kMagic;
    h.resize(kHeaderSize);
    qToBigEndian(format, h.data() + kMagic.size());
    return h;
}

// mustExist is set here because the copy has just been written; makeUpgradePackage leaves it
// unset, as its database file is still to be created.
void openFile(Connection &c, const QString &path)
{
    ConnectParams p;
    p.server = QStringLiteral(".");
    p.file = path;
    p.mustExist = true;
    c.open(p);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取文件%1！").arg(path), DbError::Kind::Connection, f.errorString());
    return f.readAll();
}

// A short write counts as a failure just like the -1 of a failed one, so a truncated block never
// passes unnoticed here.
void writeAll(QIODevice &out, const QByteArray &bytes, const QString &path)
{
    if (out.write(bytes) != bytes.size())
        throw DbError(QStringLiteral("无法写入文件%1！").arg(path), DbError::Kind::General, out.errorString());
}

DbError damaged(const QString &file, const QString &detail = {})
{
    return DbError(QStringLiteral("升级包%1已损坏或被改动，不能用于升级！").arg(file), DbError::Kind::Connection, detail);
}

// Starting from 0 also refuses version 0 and negative numbers. Versions 1, 3, 7 pass, while 1, 3,
// 3 fails at the second 3 because equal numbers do not ascend.
void checkScripts(const QList<UpgradeScript> &scripts)
{
    if (scripts.isEmpty())
        throw DbError(QStringLiteral("升级包中没有升级脚本！"));
    // Like the migrations: ascending from 1; numbers may be skipped.
    int previous = 0;
    for (const UpgradeScript &s : scripts) {
        if (s.version <= previous)
            throw DbError(QStringLiteral("升级脚本的版本号必须从1开始递增（第%1版）！").arg(s.version));
        previous = s.version;
    }
}

// The package's tables take the source's column names without types: the embedded engine keeps
// every value as it was bound, so texts, numbers, dates and binary data come back unchanged.
void copyTable(Connection &source, Connection &package, const QString &table)
{
    // Column names become part of the SQL text and cannot be bound as parameters, hence
    // requireIdentifier on each of them. A table for which the source reports no columns is left
    // out of the package.
    QStringList columns;
    for (const QString &c : source.columnNames(table))
        columns << sql::requireIdentifier(c);
    if (columns.isEmpty())
        return;
    package.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
    copyTableRows(source, package, table, table);
}

// Tables, scripts and copied rows belong to one transaction that commits at the very end. The two
// statements are prepared after execSchema because they name tables it creates.
void fillPackage(Connection &source, Connection &package, const QList<UpgradeScript> &scripts)
{
    Transaction t(package);
    package.execSchema(QStringLiteral(
        "CREATE TABLE XTUpgrade (UpgradeID INTEGER NOT NULL PRIMARY KEY, CurrVersion {DOUBLE} NOT NULL, UpgradeDate {DATETIME}, "
        "TableSQL TEXT, ProceViewSQL TEXT, Description TEXT);"
        "CREATE TABLE XTUpgradeEngine (CurrVersion {DOUBLE} NOT NULL, EngineName VARCHAR(20) NOT NULL, TableSQL TEXT, "
        "PRIMARY KEY (CurrVersion, EngineName))"));
    Connection::Statement version(package, QStringLiteral("INSERT INTO XTUpgrade (UpgradeID, CurrVersion, UpgradeDate, TableSQL, ProceViewSQL, Description) "
                                                          "VALUES (?, ?, GetDate(), ?, ?, ?)"));
    Connection::Statement variant(package, QStringLiteral("INSERT INTO XTUpgradeEngine (CurrVersion, EngineName, TableSQL) VALUES (?, ?, ?)"));
    for (const UpgradeScript &s : scripts) {
        // The version is stored twice: as the integer key UpgradeID and as the double CurrVersion,
        // which highestVersion and scriptsAfter read and which links a version to its engine
        // variants.
        version.exec(Params{s.version, double(s.version), s.tableSql, s.proceViewSql, s.name});
        for (auto it = s.engineTableSql.cbegin(); it != s.engineTableSql.cend(); ++it)
            variant.exec(Params{double(s.version), it.key(), it.value()});
    }
    // This is a copy of the shared list, so adding XTReport does not change what
    // upgradeMetadataTables returns to other callers.
    QStringList tables = upgradeMetadataTables();
    tables << QStringLiteral("XTReport");
    for (const QString &table : tables)
        copyTable(source, package, table);
    t.commit();
}

} // namespace

// The map joins both engines' migrations by version number, and its sorted keys yield the
// ascending order checkScripts demands. A name such as "0003_x.sql" has one dot and is common;
// "0003_x.sqlite.sql" has two and goes into engineTableSql.
QList<UpgradeScript> shippedUpgradeScripts()
{
    QMap<int, UpgradeScript> scripts;
    for (const QString &engine : kEngines) {
        for (const Migration &m : shippedMigrations(engine)) {
            UpgradeScript &s = scripts[m.version];
            s.version = m.version;
            // "NNNN_name.sql" serves every engine, "NNNN_name.<engine>.sql" only its own.
            if (m.name.count(QLatin1Char('.')) > 1) {
                s.engineTableSql.insert(engine, m.text);
                // A variant names the version only while it has no name yet; a common script
                // overwrites the name whenever it turns up.
                if (s.name.isEmpty())
                    s.name = m.name;
            } else {
                s.tableSql = m.text;
                s.name = m.name;
            }
        }
    }
    return scripts.values();
}

const QStringList &upgradeMetadataTables()
{
    static const QStringList tables = {
        QStringLiteral("XTFCondition"), QStringLiteral("XTSqlField"),   QStringLiteral("XTSqlData"),     QStringLiteral("XTModule"),
        QStringLiteral("XTGroupRight"), QStringLiteral("XTSysRight"),   QStringLiteral("XTModuleGroup"), QStringLiteral("XTTables"),
    };
    return tables;
}

void makeUpgradePackage(Connection &source, const QString &file, const QList<UpgradeScript> &scripts)
{
    checkScripts(scripts);
    const QFileInfo target(file);
    if (file.trimmed().isEmpty() || !target.absoluteDir().exists())
        throw DbError(QStringLiteral("升级包的目录%1不存在！").arg(target.absolutePath()));

    const std::unique_ptr<QTemporaryDir> work = workFolder();
    const QString payloadPath = work->filePath(QStringLiteral("package.db"));
    {
        // The block ends the connection before readAll takes the file's bytes.
        Connection package;
        ConnectParams p;
        p.server = QStringLiteral(".");
        p.file = payloadPath;
        package.open(p);
        // fillPackage has to have committed by the time VACUUM runs, because SQLite refuses it
        // inside a transaction.
        fillPackage(source, package, scripts);
        package.exec(QStringLiteral("VACUUM"));
    }
    const QByteArray payload = readAll(payloadPath);
    const QByteArray header = headerBytes(kFormat);

    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure
    // before that leaves an existing package as it was.
    QSaveFile out(target.absoluteFilePath());
    if (!out.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("无法创建升级包%1！").arg(file), DbError::Kind::General, out.errorString());
    writeAll(out, header, file);
    writeAll(out, digestOf(header, payload), file);
    writeAll(out, payload, file);
    if (!out.commit())
        throw DbError(QStringLiteral("无法写入升级包%1！").arg(file), DbError::Kind::General, out.errorString());
}

// The length test comes first so that the slices for header, digest and payload are complete;
// anything under 44 bytes is refused as not being a package. The file is read once, so the bytes
// checked against the digest are the very ones written to the copy.
UpgradePackage::UpgradePackage(const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw DbError(QStringLiteral("升级包%1不存在！").arg(file), DbError::Kind::Connection);
    const QByteArray bytes = readAll(file);
    if (bytes.size() < kPayloadOffset || !bytes.startsWith(kMagic))
        throw DbError(QStringLiteral("文件%1不是升级包！").arg(file), DbError::Kind::Connection);
    const QByteArray header = bytes.left(kHeaderSize);
    const QByteArray payload = bytes.mid(kPayloadOffset);
    // Checked before the format number is believed: a damaged number is damage, not a new format.
    if (bytes.mid(kHeaderSize, kDigestSize) != digestOf(header, payload))
        throw damaged(file);
    if (qFromBigEndian<quint32>(header.constData() + kMagic.size()) != kFormat)
        throw DbError(QStringLiteral("升级包%1的格式不能识别，请使用与本程序一同发布的升级包！").arg(file), DbError::Kind::Connection);

    m_dir = workFolder();
    const QString copy = m_dir->filePath(QStringLiteral("package.db"));
    {
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly))
            throw DbError(QStringLiteral("无法创建文件%1！").arg(copy), DbError::Kind::General, out.errorString());
        writeAll(out, payload, copy);
    }
    // Calling highestVersion proves that CurrVersion can be read; its result is not needed. The
    // damaged error thrown inside the block is caught below too, and as it has no detail its text
    // becomes the detail of the new one.
    try {
        openFile(m_conn, copy);
        if (!m_conn.tableExists(QStringLiteral("XTUpgrade")))
            throw damaged(file);
        highestVersion();
    } catch (const DbError &e) {
        // The destructor does not run when a constructor throws, so the connection is closed here
        // as well.
        m_conn.close();
        throw damaged(file, e.detail().isEmpty() ? e.text() : e.detail());
    }
}

// Closing in the body comes before the destruction of the members, so the database is no longer
// open when m_dir removes its folder.
UpgradePackage::~UpgradePackage()
{
    m_conn.close();
}

int UpgradePackage::highestVersion()
{
    return m_conn.scalar(QStringLiteral("SELECT COALESCE(MAX(CurrVersion), 0) FROM XTUpgrade")).toInt();
}

// With versions 1, 3, 4 and 6 in the package, after = 3 returns 4 and 6 in that order. The left
// join keeps versions that have no variant for the engine. The engine name is bound first because
// its placeholder stands in the join, ahead of the one in WHERE.
QList<UpgradeScript> UpgradePackage::scriptsAfter(double after, const QString &engineName)
{
    const Dataset rows = m_conn.query(QStringLiteral("SELECT u.CurrVersion, u.TableSQL, u.ProceViewSQL, u.Description, e.TableSQL AS EngineSQL "
                                                     "FROM XTUpgrade u LEFT JOIN XTUpgradeEngine e ON e.CurrVersion=u.CurrVersion AND e.EngineName=? "
                                                     "WHERE u.CurrVersion > ? ORDER BY u.CurrVersion"),
                                      Params{engineName, after});
    QList<UpgradeScript> out;
    for (int row = 0; row < rows.rowCount(); ++row) {
        UpgradeScript s;
        s.version = rows.value(row, QStringLiteral("CurrVersion")).toInt();
        s.name = rows.value(row, QStringLiteral("Description")).toString();
        // The engine's own script replaces the common one rather than adding to it. A version with
        // neither still comes out, with an empty tableSql.
        const QVariant own = rows.value(row, QStringLiteral("EngineSQL"));
        s.tableSql = own.isNull() ? rows.value(row, QStringLiteral("TableSQL")).toString() : own.toString();
        s.proceViewSql = rows.value(row, QStringLiteral("ProceViewSQL")).toString();
        out.append(s);
    }
    return out;
}

} // namespace tavro::db
