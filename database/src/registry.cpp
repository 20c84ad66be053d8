/*
 * Keeps the list of account sets in msdb.AccountInfo: creates or upgrades the registry tables,
 * reads the sets, adds, hides and removes them and changes their options. One list of column
 * mappings drives the SELECT, the INSERT and the option names accepted, so the three agree. The
 * other functions expect the table to exist, which ensureRegistry sees to. They change registry
 * rows alone; a set's own database is not touched.
 */
#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QSqlQuery>

namespace tavro::db {

namespace {

const QString kRegistryTable = QStringLiteral("msdb.AccountInfo");

// One registry column and the AccountInfo member it maps to; reading and writing share the list.
struct RegistryColumn {
    QString name;
    std::function<QVariant(const AccountInfo &)> get;
    std::function<void(AccountInfo &, const QVariant &)> set;
};

// The member pointer fixes T, so value<T>() converts what the driver returns to the member's type;
// a NULL becomes that type's default, such as 0 or an empty text.
template <class T> RegistryColumn column(const char *name, T AccountInfo::*member)
{
    return {QString::fromLatin1(name), [member](const AccountInfo &a) { return QVariant::fromValue(a.*member); },
            [member](AccountInfo &a, const QVariant &v) { a.*member = v.value<T>(); }};
}

// Price factors left empty count as 1.
RegistryColumn factorColumn(const char *name, double AccountInfo::*member)
{
    RegistryColumn c = column(name, member);
    // Only NULL becomes 1; a stored 0 stays 0.
    c.set = [member](AccountInfo &a, const QVariant &v) { a.*member = v.isNull() ? 1.0 : v.toDouble(); };
    return c;
}

// The order here is the order of the SELECT and INSERT columns, and accountSets reads results by
// position, so columnList and the loops must walk this same list. A new entry needs its column in
// the table, and setAccountOptions accepts it unless its name joins the identity list there.
const QList<RegistryColumn> &registryColumns()
{
    static const QList<RegistryColumn> cols = {
        column("AccountNo", &AccountInfo::accountNo),
        column("AccountName", &AccountInfo::accountName),
        column("DBName", &AccountInfo::dbName),
        column("SqlPath", &AccountInfo::sqlPath),
        column("VersionFlag", &AccountInfo::versionFlag),
        column("HideFlag", &AccountInfo::hideFlag),
        column("Statues", &AccountInfo::statues),
        column("PosFlag", &AccountInfo::posFlag),
        column("UseOA", &AccountInfo::useOA),
        column("OrgDptNo", &AccountInfo::orgDptNo),
        column("StorageCountType", &AccountInfo::storageCountType),
        column("GetBillType", &AccountInfo::getBillType),
        column("OrderNoLength", &AccountInfo::orderNoLength),
        column("MinusStorage", &AccountInfo::minusStorage),
        column("UnderCostSale", &AccountInfo::underCostSale),
        column("PrintPrivew", &AccountInfo::printPreview),
        column("BirthAlarm", &AccountInfo::birthAlarm),
        column("DayAlarm", &AccountInfo::dayAlarm),
        column("AlarmBeforeDay", &AccountInfo::alarmBeforeDay),
        column("SGetPriceType", &AccountInfo::sGetPriceType),
        column("BuyPriceType", &AccountInfo::buyPriceType),
        factorColumn("CPriceX", &AccountInfo::cPriceX),
        factorColumn("CPriceY", &AccountInfo::cPriceY),
    };
    return cols;
}

QString columnList()
{
    QStringList names;
    for (const RegistryColumn &c : registryColumns())
        names << c.name;
    return names.join(QStringLiteral(", "));
}

// The column a registry made by an earlier version lacks: the program holding a set for a restore.
bool restoreHolderNamed(Connection &conn)
{
    return conn.driver().columnNames(conn, QStringLiteral("msdb.SetRestores")).contains(QStringLiteral("ProgramName"), Qt::CaseInsensitive);
}

// The column a registry made by an earlier version lacks: the lock an open set's program holds.
bool openSetLocked(Connection &conn)
{
    return conn.driver().columnNames(conn, QStringLiteral("msdb.OpenSets")).contains(QStringLiteral("LockKey"), Qt::CaseInsensitive);
}

// A registry lacking either later column counts as missing, so that ensureRegistry goes on and
// adds it. An empty column list is taken to mean that there is no table.
bool registryExists(Connection &conn)
{
    if (conn.driver().columnNames(conn, kRegistryTable).isEmpty())
        return false;
    return openSetLocked(conn) && restoreHolderNamed(conn);
}

bool registryHas(Connection &conn, const QString &condition, const QVariant &value)
{
    QSqlQuery q = conn.run(QStringLiteral("SELECT 1 FROM msdb.AccountInfo WHERE ") + condition, Params{value});
    return nextRow(q);
}

} // namespace

void ensureRegistry(Connection &conn)
{
    if (registryExists(conn))
        return;
    try {
        conn.guarded([&] {
            conn.execSchema(detail::readResource(detail::kResourceRoot + QStringLiteral("/schema/registry.sql")));
            // Asked again after the script, because a registry just created by it may already have
            // the column and adding it twice would fail.
            if (!restoreHolderNamed(conn))
                conn.exec(QStringLiteral("ALTER TABLE msdb.SetRestores ADD COLUMN ProgramName VARCHAR(100)"));
            if (!openSetLocked(conn))
                conn.exec(QStringLiteral("ALTER TABLE msdb.OpenSets ADD COLUMN LockKey INTEGER"));
        });
    } catch (const DbError &) {
        // Another program may have created it at the same moment.
        if (!registryExists(conn))
            throw;
    }
}

// Hidden sets are returned too, with hideFlag set, so leaving them out is up to the caller.
QList<AccountInfo> accountSets(Connection &conn)
{
    const QList<RegistryColumn> &cols = registryColumns();
    QSqlQuery q = conn.run(QStringLiteral("SELECT %1 FROM msdb.AccountInfo ORDER BY AccountNo").arg(columnList()), Params{});
    QList<AccountInfo> out;
    while (nextRow(q)) {
        AccountInfo a;
        for (int i = 0; i < cols.size(); ++i)
            cols.at(i).set(a, q.value(i));
        out.append(a);
    }
    return out;
}

// One above the highest number, so gaps stay unfilled: 1, 2 and 5 give 6, and an empty table gives
// 1. Once the highest set is removed its number is given out again. Nothing is reserved, so the
// number is only a proposal until the row is inserted.
int nextAccountNo(Connection &conn)
{
    return conn.scalar(QStringLiteral("SELECT COALESCE(MAX(AccountNo), 0) + 1 FROM msdb.AccountInfo")).toInt();
}

// Checks the names, inserts the row and returns its number. info is a copy, so the caller learns a
// number chosen here only from the return value. An accountNo above 0 is used as given; 0 or less
// asks for the next one.
int registerAccountSet(Connection &conn, AccountInfo info)
{
    info.accountName = info.accountName.trimmed();
    info.dbName = info.dbName.trimmed();
    if (info.accountName.isEmpty() || info.dbName.isEmpty())
        throw DbError(QStringLiteral("帐套名称和数据库名称不能为空！"));
    // Said here rather than by the engine's own message.
    if (info.accountName.size() > kMaxAccountNameLength)
        throw DbError(QStringLiteral("帐套名称不能超过%1个字符！").arg(kMaxAccountNameLength), DbError::Kind::Refused);
    sql::requireIdentifier(info.dbName);
    if (registryHas(conn, QStringLiteral("AccountName=?"), info.accountName))
        throw DbError(QStringLiteral("已存在相同的帐套名"), DbError::Kind::DuplicateKey);
    // Database names differ from files and schemas only in letter case, which both engines fold.
    if (registryHas(conn, QStringLiteral("LOWER(DBName)=?"), info.dbName.toLower()))
        throw DbError(QStringLiteral("已存在相同的数据名"), DbError::Kind::DuplicateKey);

    const QList<RegistryColumn> &cols = registryColumns();
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO msdb.AccountInfo (%1) VALUES (%2)").arg(columnList(), marks.join(QLatin1Char(',')));
    const bool autoNumber = info.accountNo <= 0;
    // Two programs may take the same next number; the key refuses the second, which tries again.
    for (int attempt = 0;; ++attempt) {
        if (autoNumber)
            info.accountNo = nextAccountNo(conn);
        Params values;
        for (const RegistryColumn &c : cols)
            values << c.get(info);
        try {
            conn.guarded([&] { conn.exec(insert, values); });
            return info.accountNo;
        } catch (const DbError &e) {
            // Other errors end the loop at once; with automatic numbers a duplicate key is met up
            // to five times, at attempts 0 to 4, before the error goes to the caller.
            if (!e.isDuplicateKey() || attempt >= 4)
                throw;
            // A number the caller chose is not replaced by another, so its first clash is
            // reported.
            if (!autoNumber)
                throw DbError(QStringLiteral("帐套号%1已经存在！").arg(info.accountNo), DbError::Kind::DuplicateKey, e.detail());
        }
    }
}

// Removes the row only. An unknown number deletes nothing and raises no error here.
void unregisterAccountSet(Connection &conn, int accountNo)
{
    conn.exec(QStringLiteral("DELETE FROM msdb.AccountInfo WHERE AccountNo=?"), Params{accountNo});
}

void hideAccountSet(Connection &conn, int accountNo)
{
    conn.exec(QStringLiteral("UPDATE msdb.AccountInfo SET HideFlag=1 WHERE AccountNo=?"), Params{accountNo});
}

void showAllAccountSets(Connection &conn)
{
    conn.exec(QStringLiteral("UPDATE msdb.AccountInfo SET HideFlag=0"));
}

void setAccountOrgDptNo(Connection &conn, int accountNo, const QString &orgDptNo)
{
    conn.exec(QStringLiteral("UPDATE msdb.AccountInfo SET OrgDptNo=? WHERE AccountNo=?"), Params{orgDptNo, accountNo});
}

// All names are checked before the single UPDATE runs, so one bad name leaves the row as it was.
void setAccountOptions(Connection &conn, int accountNo, const AccountOptions &options)
{
    static const QStringList identity = {QStringLiteral("AccountNo"), QStringLiteral("AccountName"), QStringLiteral("DBName"),
                                         QStringLiteral("SqlPath"),   QStringLiteral("VersionFlag"), QStringLiteral("HideFlag"),
                                         QStringLiteral("Statues")};
    QStringList assignments;
    Params values;
    for (const auto &[name, value] : options) {
        QString known;
        for (const RegistryColumn &c : registryColumns()) {
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                known = c.name;
        }
        // known holds the list's own spelling, which lets the case-sensitive contains find dbname
        // as DBName and keeps the caller's text out of the statement.
        if (known.isEmpty() || identity.contains(known))
            throw DbError(QStringLiteral("帐套选项“%1”无效！").arg(name));
        assignments << known + QStringLiteral("=?");
        values << value;
    }
    if (assignments.isEmpty())
        return;
    values << accountNo;
    conn.exec(QStringLiteral("UPDATE msdb.AccountInfo SET ") + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE AccountNo=?"),
              values);
}

// The order matters: the set is marked first, since the second statement hides every set whose
// Statues is not 1 and would hide this one too. Sets already marked stay as they are.
void markNewPeriod(Connection &conn, const QString &dbName)
{
    conn.exec(QStringLiteral("UPDATE msdb.AccountInfo SET Statues=1 WHERE DBName=?"), Params{dbName});
    conn.exec(QStringLiteral("UPDATE msdb.AccountInfo SET HideFlag=1 WHERE COALESCE(Statues,0)<>1"));
}

void unregisterAccountSetNamed(Connection &conn, const QString &accountName)
{
    conn.exec(QStringLiteral("DELETE FROM msdb.AccountInfo WHERE AccountName=?"), Params{accountName.trimmed()});
}

} // namespace tavro::db
