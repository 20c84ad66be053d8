#pragma once

#include "tavro/platform/connection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavro::db {

// Registers the account database's procedures and functions (P_InsertUserLog, ...). Idempotent;
// every program and test calls it once before using an account set.
void init();

// ---- user log
// One row of XTUserLog stamped with the server time; values are cut to their columns' lengths.
// Runs in the caller's transaction.
void writeUserLog(Connection &conn, const QString &userNo, const QString &computer, const QString &text,
                  const QString &moduleNo);

// ---- schema
// One numbered migration: a portable schema text (type tokens of SqlDriver) that brings the
// database from version-1 to version.
struct Migration {
    int version = 0;
    QString name;          // file name, recorded as the version's description
    QString text;
};
// The migration files shipped with the program, in version order. A file "NNNN_name.<engine>.sql"
// (engine as SqlDriver::engineName) replaces "NNNN_name.sql" on that engine. Numbers may be
// skipped: a number taken for work that never landed simply has no file, and a set that recorded
// it keeps the row.
QList<Migration> shippedMigrations(const QString &engineName);
int latestSchemaVersion();
// Largest CurrVersion of XTUpgrade in the current database; 0 when the table is missing or empty.
int schemaVersion(Connection &conn);
// Versions the current database recorded from an empty placeholder ("NNNN_reserved.sql", which
// earlier builds shipped to hold a number) rather than from a migration; ascending. A migration
// of such a number never ran on that set, so the next upgrade runs it.
QList<int> placeholderVersions(Connection &conn);
// Applies the numbered migrations after the current version up to toVersion (default: latest),
// and those of placeholderVersions(), recording each in XTUpgrade; a set left at the latest
// version then gets the shipped system
// metadata (loadSystemMetadata). All of it is one transaction: throws DbError on failure, and the
// set keeps the version it had.
void migrate(Connection &conn, int toVersion = -1);
// migrate() over a given list (versions ascending); for tools and tests. Loads no metadata.
void applyMigrations(Connection &conn, const QList<Migration> &migrations, int toVersion);
// The data step of a version, if it has one: rows that version mends once in a set kept by an
// earlier build (stored quantities put on their grid), run right after the version's schema text,
// in the same transaction, by every path that brings a set to that version (migrate, the upgrade
// package's scripts, the copy of a major upgrade). A version without one does nothing.
void runDataStep(Connection &conn, int version);
// The upgrade's mending of money: every stored sum of money (storedMoneySums(), money.h) that
// an earlier program left a binary hair off its grid is put on it, so a document paid whole in
// parts (100.69999999999999 of 100.7) is closed and a card's rest can be spent; so are the amount
// columns of every document's lines (db::lineMoneyColumns), their headers left as posted. A figure already
// on the grid is not written. migrate() runs it when it raised the set's version, the upgrade
// package's upgrades when they have brought a set to the latest version.
void mendMoneyOffGrid(Connection &conn);

// ---- system metadata: modules, module groups, right types, query fields, table registry,
// document counters (database/metadata/<feature>.meta, format in docs/development.md)
// One table section of a metadata file: its header "[Table] Column, ..." and its rows.
struct MetadataSection {
    QString fileName;
    int line = 0;               // of the header
    QString table;              // as the loader spells it
    QStringList columns;
    QList<QVariantList> rows;   // values as written (texts); a null QVariant for NULL
    QList<int> rowLines;
};
// Parses one metadata file; throws DbError naming the file and line on malformed input or a table
// the loader does not fill.
QList<MetadataSection> parseMetadataFile(const QString &text, const QString &fileName = {});
// Every metadata file shipped with the program, in file name order.
QList<MetadataSection> shippedMetadata();
// The tables metadata files fill, in the order they are loaded.
QStringList metadataTables();
// Makes the account set's metadata rows the shipped ones, matched by key, in the caller's
// transaction: missing rows are added and changed ones updated; rows of keys no file ships any
// more are removed, except document counters (JBBill), whose existing rows are the set's own.
// Query fields keep the file order of their module. Idempotent; migrate() calls it whenever it
// leaves the set at the latest version.
void loadSystemMetadata(Connection &conn);
// The same over given sections, which stand for the whole shipped metadata; for tests.
void loadSystemMetadata(Connection &conn, const QList<MetadataSection> &sections);

// ---- module SQL store
struct ModuleField {
    int serialNo = 0;
    QString fieldName;     // SqFieldName
    QString caption;       // SqCFieldName and CClientName
    int width = 90;        // FieldWidth and ClientWidth
    bool readOnly = false; // ReadFlag
    bool visible = true;   // VisibleFlag and ClientVisibleFlag
    bool fixed = false;    // FixFlag
    bool key = false;      // KeyFlag
    bool sum = false;      // SumFlag
    // What the column's figures mean to the rights (no column of XTSqlField): cost figures are
    // shown only with the cost-price view right, purchase prices only with the purchase-price one.
    bool cost = false;
    bool buyPrice = false;
};
struct ModuleSql {
    QString dataNo;        // "SQLXTUserLog"
    QString caption;       // Name
    QString dataType;      // DataType: "基本资料", "单据", "报表", "资料选择"
    bool clientUse = true; // ClientUseFlag: users may customise the columns
    QString sql;           // one "%s" for the row condition in list and report texts
    QList<ModuleField> fields;
};
// Parses the text of one module file; throws DbError with the line on malformed input.
ModuleSql parseModuleFile(const QString &text, const QString &fileName = {});
// Every module file shipped with the program.
QList<ModuleSql> shippedModules();
// The columns of a shipped module that hold cost figures and purchase prices (flags C and B);
// empty lists for a module the program does not ship.
struct PriceColumns {
    QStringList cost, buyPrice;
    bool isEmpty() const { return cost.isEmpty() && buyPrice.isEmpty(); }
};
PriceColumns shippedPriceColumns(const QString &dataNo);
// Whether text is the SQL the program ships for module dataNo, unchanged. Such a text is the
// program's own code and reads as its other reads do; a text an operator wrote or changed (any
// other) goes through Connection::queryGuarded. Decided against the texts the program carries, so
// that nothing stored in the set can vouch for a text.
bool isShippedModuleSql(const QString &dataNo, const QString &text);
// Replaces the XTSqlData/XTSqlField rows of the shipped keys with the shipped modules, in the
// caller's transaction. Rows of other keys (user-defined reports) stay; a column that keeps its
// field name keeps the user's caption, width and visibility.
void loadModuleStore(Connection &conn);

// The fingerprint a set keeps of a shipped module (XTSqlData.ShippedHash): the SHA-256 (hex) of its
// text and its columns as shipped (not the users' own captions, widths, visibility and order).
QString moduleFingerprint(const ModuleSql &module);
// The same of the module a connection holds under dataNo; empty when it holds none.
QString storedModuleFingerprint(Connection &conn, const QString &dataNo);

// What an upgrade kept of the operator's beside a shipped text or caption that changed.
struct KeptModuleText {
    QString dataNo;
    QString name;                 // the module's caption
    QString field;                // empty: the module's text and columns; else the column whose caption was kept
    QString keptCaption;          // the operator's caption
    QString shippedCaption;       // the new version's caption
    QStringList missingColumns;   // columns the new version lists that the kept text does not name
    bool removed = false;         // a module not as shipped (the administrator's own, or changed) the new version lacks: removed
};

// Which system modules of a set are as shipped, read before an upgrade's schema versions run
// (they may mend a shipped text, not its columns): lower-case keys, and the fingerprints the set
// kept of what was shipped (none in a set from before them).
struct ShippedModules {
    QSet<QString> asShipped;
    QHash<QString, QString> fingerprints;
};
ShippedModules modulesAsShipped(Connection &conn);

// The module SQL store's part of an upgrade, in the caller's transaction: every system module
// (user-defined reports stay as they are) becomes the package's where the set held it as shipped
// before (before: the set's fingerprint of it, or for sets from before the fingerprint, a module
// some earlier build shipped); a module whose text or columns the operator changed stays whole. A
// replaced module's columns keep the operator's caption, width and visibility. Modules the package
// lacks are removed. Answers what was kept where the shipped module or caption changed beside it,
// then the removed modules that were not as shipped (the administrator's own 新增 ones).
QList<KeptModuleText> upgradeModuleStore(Connection &package, Connection &conn, const ShippedModules &before);

// ---- default print templates (XTReport rows with IsDefault=1)
struct ShippedReport {
    QString moduleNo;
    QString reportName;
    QByteArray report;     // template text
    QString dataNo;        // the module SQL a generated template reads ("Master"); empty for files
    QString detailDataNo;  // a document template's lines ("Detail"); empty otherwise
};
// The list templates named in reports/lists.txt and the document templates named in
// reports/documents.txt, generated from their modules' columns, and the template files
// reports/<module>[.<n>].frf.
QList<ShippedReport> shippedReports();
// Writes every shipped template as its module's default, replacing a default of the same name,
// in the caller's transaction; the users' own templates stay.
void loadDefaultReports(Connection &conn);

// Longest account-set name the registry holds (its AccountName column).
constexpr int kMaxAccountNameLength = 100;

// ---- account-set registry (msdb.AccountInfo)
struct AccountInfo {
    int accountNo = 0;
    QString accountName;
    QString dbName;
    QString sqlPath;
    int versionFlag = 12;
    int hideFlag = 0;
    int statues = 0;
    int posFlag = 0;
    bool useOA = false;
    QString orgDptNo;
    int storageCountType = 0;
    int getBillType = 0;
    int orderNoLength = 4;
    bool minusStorage = false;
    bool underCostSale = false;
    bool printPreview = false;
    bool birthAlarm = false;
    bool dayAlarm = false;
    int alarmBeforeDay = 0;
    int sGetPriceType = 0;
    int buyPriceType = 0;
    double cPriceX = 1;
    double cPriceY = 1;
};
// Creates msdb.AccountInfo when missing.
void ensureRegistry(Connection &conn);
QList<AccountInfo> accountSets(Connection &conn);
int nextAccountNo(Connection &conn);
// Inserts the row; accountNo 0 takes the next number. Returns the number used. Refuses
// (DbError::Kind::DuplicateKey) an account name or database name already registered, the
// database name compared without regard to case.
int registerAccountSet(Connection &conn, AccountInfo info);
void unregisterAccountSet(Connection &conn, int accountNo);
// Hides one account set from the account list, or shows every set again.
void hideAccountSet(Connection &conn, int accountNo);
void showAllAccountSets(Connection &conn);
// The organisation code (or flag) the registry keeps for an account set (OrgDptNo).
void setAccountOrgDptNo(Connection &conn, int accountNo, const QString &orgDptNo);
// Writes options of an account set: registry columns (any case) and their values. Only option
// columns are taken (stock, pricing, numbering, alarms, POS and OA flags); a column that names
// the set itself (AccountNo, AccountName, DBName, SqlPath, VersionFlag, HideFlag, Statues) or is
// no registry column is refused with DbError before anything is written.
using AccountOptions = QList<QPair<QString, QVariant>>;
void setAccountOptions(Connection &conn, int accountNo, const AccountOptions &options);
// A new period was opened in dbName: that set becomes the current one (Statues=1) and every set
// that is not current is hidden from the account list.
void markNewPeriod(Connection &conn, const QString &dbName);
// Removes the registration of the set registered as accountName (leading and trailing blanks
// ignored); none is no error.
void unregisterAccountSetNamed(Connection &conn, const QString &accountName);

// ---- programs that have an account set open (msdb.OpenSets)
// Each running program records the sets it works in and renews the record every
// kOpenSetBeatSeconds; a record is stale once its process has ended (same computer) or it was not
// renewed for kOpenSetStaleSeconds (another computer), so a crashed program blocks nobody.
constexpr int kOpenSetBeatSeconds = 30;
constexpr int kOpenSetStaleSeconds = 120;
struct OpenSetUser {
    QString hostName;
    qint64 processId = 0;
    QString programName;
    QDateTime heartbeat;
};
// Records (or renews) that this process works in dbName. False, recording nothing, while another
// program restores the set (holdSetForRestore).
bool announceOpenSet(Connection &conn, const QString &dbName);
// Removes this process's record of dbName (all of its records when empty).
void withdrawOpenSet(Connection &conn, const QString &dbName = {});
// Removes this process's records of every set but the one conn works in now (all of them when
// conn is on the registry): a set entered and left is held no longer.
void leaveOtherOpenSets(Connection &conn);
// The other live programs that have dbName open; stale records are removed on the way.
QList<OpenSetUser> otherOpenSetUsers(Connection &conn, const QString &dbName);
// One line per program, for messages.
QString describeOpenSetUsers(const QList<OpenSetUser> &users);
// Throws DbError(Kind::Conflict) naming the other programs that have dbName open.
void refuseWhileInUse(Connection &conn, const QString &dbName);
// Removes the other programs' records of dbName, once their sessions in it were ended.
void forgetOtherOpenSets(Connection &conn, const QString &dbName);

// ---- restores over a set (msdb.SetRestores)
// A restore holds the set from before it asks who has it open until it ends, so that a program cut
// off by it cannot come back in under it; each replacement of the set counts, so that a program
// that had the set open learns on its return that the set is another one now.
// The hold lives as long as the session lock its program took (SqlDriver::takeSessionLock): a
// restore whose program died, on whichever computer, holds nothing from that moment.
struct SetRestoreState {
    bool restoring = false;   // another live program restores it now
    int restoreNo = 0;        // times it was replaced by a restore
    QString holder;           // that program, its computer and process, for messages
};
SetRestoreState setRestoreState(Connection &conn, const QString &dbName);
// "帐套“<setName>”正在被<holder>恢复数据，请稍后再试！" (the holder names its computer and process)
QString restoringMessage(const QString &setName, const QString &holder);
// Holds dbName for a restore by this process (again, when it holds it already). Throws
// DbError(Kind::Conflict), naming the holder, while another live program restores it.
void holdSetForRestore(Connection &conn, const QString &dbName);
// Counts a replacement of dbName; written just before the swap, so that a restore that dies
// half-way rather sends the others to log in again once too often than never.
void noteSetReplaced(Connection &conn, const QString &dbName);
// Ends this process's hold of dbName, whatever conn can still do: its lock goes at once, and a
// record conn could not clear (its session lost) is cleared at the process's next hold or
// announcement; meanwhile it names nobody. None is no error; nothing is raised.
void releaseSetFromRestore(Connection &conn, const QString &dbName);
// Holds dbName for a restore while it lives, and releases it at its end unless kept for the step
// that follows (which then releases it); release() lets go earlier (before a box is shown).
class SetRestoreHold {
public:
    SetRestoreHold(Connection &conn, const QString &dbName);
    ~SetRestoreHold();
    SetRestoreHold(const SetRestoreHold &) = delete;
    SetRestoreHold &operator=(const SetRestoreHold &) = delete;
    void keep() { m_kept = true; }
    void release();

private:
    Connection &m_conn;
    QString m_dbName;
    bool m_kept = false;
};

// ---- the set a program logged in to (the back office and the till alike)
// Records the account set conn works in as open by this program and keeps the record fresh while
// the program runs (every kOpenSetBeatSeconds), following conn to whichever set it moves to.
// Called at each login: the set conn works in now is the one logged in to, and the restores it
// has been through are counted from there.
void trackOpenSet(Connection &conn);
// Whether database, which this program works in, is under another program's restore now or was
// replaced by a restore since the login (trackOpenSet) opened it. Errors reach the caller.
enum class SetReplacement { None, Restoring, Restored };
struct SetReplacementState {
    SetReplacement replaced = SetReplacement::None;
    QString holder;   // the restoring program, while Restoring
};
SetReplacementState setReplacedSinceLogin(Connection &conn, const QString &database);

// ---- account sets
// A set is built whole under a name of its own and then moved to its name, still marked
// unfinished; registering it and then finishCreation() completes it. A crash therefore leaves
// either nothing under the name, a registered set, or an unfinished leftover that a new creation
// of that name recognises and replaces.
void markUnfinished(Connection &conn);
void clearUnfinished(Connection &conn);
bool isUnfinishedMarker(const QString &table);
// True when dbName exists, is not registered, and is marked unfinished by a program that has ended (on another computer: marked more than kUnfinishedStaleSeconds ago).
constexpr int kUnfinishedStaleSeconds = 6 * 3600;
bool isUnfinishedLeftover(Connection &conn, const QString &dbName);
// Clears the mark of a registered set (through a connection of its own; conn stays).
void finishCreation(Connection &conn, const QString &dbName);

// Builds the latest schema, the module store and the system rows (administrator operator) of a
// new set dbName, replacing an unfinished leftover of that name, and the reader its
// operator-written SQL runs under (prepareReadOnlyRole). Leaves conn on the new database, which
// is marked unfinished until finishCreation(). On failure nothing remains. Answers what
// prepareReadOnlyRole answers.
QString createAccountDatabase(Connection &conn, const QString &dbName);
// Makes, or after an upgrade brings up to date, what the current set's operator-written SQL
// reads under (on the server a role that can only read the set). Outside a transaction. Empty
// when done; else the administrator's notice: why operator SQL is refused, and the statements
// to run by hand on the server.
QString prepareReadOnlyRole(Connection &conn);
// The short lists every new account set starts with (client levels and the customer-relations
// lookups: database/seeds/, one file per table): the tables, and their rows written into each of
// them that is empty.
QStringList defaultLookupTables();
void insertDefaultLookups(Connection &conn);
// Fills the current account set with the shipped demo rows (one file per subsystem, in name order)
// in one transaction.
void loadDemoData(Connection &conn);
// Moves the documents of the current account set (their document, delivery, approval and
// reversal dates, a shift's times) by whole days so that the latest document is dated today: a
// demo set restored any day shows its business in the last weeks; till sales and shifts, numbered
// by their day, take the new day into their numbers. Nothing moves when the latest is today or
// later.
void dateDocumentsToToday(Connection &conn, const QDate &today);
// The same, and what would then lie later today than now is drawn together before it, in its
// order: the first start of a demo set shows no business still to come.
void dateDocumentsToNow(Connection &conn, const QDateTime &now);
// Moves the till sales the retail day close has not taken, and the shifts of their days, by whole
// days; their numbers, which name their day, name the new one.
void moveTillDays(Connection &conn, qint64 days);
// After documents were moved by whole days: the numbers that name their day (till sales and shifts,
// the web shop's orders and deliveries) and that named the day before the move name the new one,
// with the rows that refer to them.
void renumberDayNamedDocuments(Connection &conn, qint64 days);
// The dates dateDocumentsToToday moves, as (table, column) pairs of the current account set.
QList<QPair<QString, QString>> documentDateColumns(Connection &conn);
// Rewrites those dates by the map (old value -> new value) in one transaction, each stored value
// once; every move goes the same way (all later or all earlier).
void moveDocumentDates(Connection &conn, const QMap<QDateTime, QDateTime> &moves);

// ---- backup and restore
// A backup is one SQLite file holding the account set's tables and rows, its schema version in
// XTUpgrade, and a table BackupInfo (SourceDBName, BackupDate, SchemaVersion). Either engine
// restores it. progress(done, total) may be null; returning false cancels (DbError).
using Progress = std::function<bool(int done, int total)>;
// Reads dbName through a connection of its own opened with conn's settings (conn is not moved),
// in one transaction for a consistent copy. The file is written under a temporary name and
// renamed at the end: a failed or cancelled backup leaves any earlier file untouched.
void backupAccount(Connection &conn, const QString &dbName, const QString &file, const Progress &progress = {});
// Restores into dbName (created; replaced when replace is true and it exists). The new database
// gets the backup's schema version (migrations up to it), then the backup's rows. Leaves conn on
// dbName. A missing, corrupt or foreign file is refused before anything changes. When replacing,
// the existing set is first saved to a temporary backup and put back if the restore fails or is
// cancelled. On failure conn is left on no account set.
// The file is checked whole first (pages, and each table's row count and digest against what the
// backup recorded); the set is built under a name of its own and swapped in at the end, so at
// every instant dbName is the old set or the new one. Replacing a set another program has open
// is refused (refuseWhileInUse). The set is held for the restore from the start to the end
// (holdSetForRestore) and a replacement counted (noteSetReplaced). A new set is left marked unfinished (see finishCreation); an
// unfinished leftover counts as absent. The restored set gets its reader as a created one does:
// answers what prepareReadOnlyRole answers.
QString restoreAccount(Connection &conn, const QString &file, const QString &dbName, bool replace = false, const Progress &progress = {});
// Schema version recorded in a backup file; throws DbError when the file is missing or no backup.
int backupSchemaVersion(const QString &file);
// When a backup file was written (its BackupInfo); invalid when file is no readable backup. Reads
// the record alone, without checking the file.
QDateTime backupDate(const QString &file);

// ---- copying rows between two connections (any engines)
// Appends the source rows meeting condition (composed SQL text, "1=1" when empty) to the
// destination table, over the columns both tables have, with one prepared insert in one
// transaction of the destination (a savepoint inside the caller's). Nothing happens when the
// destination table does not exist. Returns the number of rows copied.
int copyTableRows(Connection &src, Connection &dst, const QString &srcTable, const QString &dstTable,
                  const QString &condition = {});

} // namespace tavro::db
