#include "tavro/core/upgrade.h"

#include "tavro/core/datasetsql.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/database/accountdb.h"
#include "tavro/database/upgradepackage.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace tavro::core {

namespace {

UpgradeProgressFn g_progress;

const QString kLineBreak = QStringLiteral("\n");
// The progress window of one operation: shown with the first text, closed when the operation
// ends however it ends.
class ProgressWindow {
public:
    ProgressWindow() = default;
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;
    ~ProgressWindow()
    {
        if (!m_shown || !g_progress)
            return;
        try {
            g_progress(QString());
        } catch (...) {
        }
    }
    void show(const QString &text)
    {
        m_shown = true;
        if (g_progress)
            g_progress(text);
    }
    // Closed before the operation's own boxes, which it would stand in front of.
    void close()
    {
        if (!m_shown)
            return;
        m_shown = false;
        if (g_progress)
            g_progress(QString());
    }

private:
    bool m_shown = false;
};

bool registryHas(Connection &conn, const QString &condition, const QVariant &value)
{
    QSqlQuery q = conn.run(QStringLiteral("SELECT AccountNo FROM msdb.AccountInfo WHERE ") + condition, Params{value});
    return nextRow(q);
}

// The largest XTUpgrade.CurrVersion; an empty table has no version (PostgreSQL would hand its
// Null over as 0).
double accountVersion(Connection &conn)
{
    const QVariant v = conn.scalar(QStringLiteral("Select Max(CurrVersion) As CurrVersion From XTUpgrade"));
    bool ok = false;
    const double version = v.isNull() ? 0 : v.toString().toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("无法识别帐套数据库的版本号“%1”！").arg(v.isNull() ? QString() : v.toString()));
    return version;
}

// Runs one script of a version the way script files run (own error box, one transaction inside
// the upgrade's), after the engine has mapped the schema type tokens. The file stays in Temp
// for whoever has to look into a failed upgrade.
void runScript(Connection &conn, const QString &script, const QString &fileName, const QString &failure, ProgressWindow &progress)
{
    const QString path = tempDir() + QLatin1Char('/') + fileName;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(conn.driver().mapTypes(script).toUtf8()) < 0)
        throw DbError(QStringLiteral("无法写入文件%1！").arg(path));
    file.close();
    try {
        ExecSqlScriptFile(conn, path);
    } catch (const UserError &e) {
        // The script's own reason first, then the upgrade's.
        progress.close();
        ShowError(e);
        throw DbError(failure);
    }
}

// The module SQL store is the store's own part of the upgrade (an operator's changed texts and
// captions stay); the rest of the system metadata becomes the package's; schema versions too;
// print templates are merged (the account's own win). Tables either side lacks are left alone.
QList<db::KeptModuleText> replaceMetadata(Connection &package, Connection &conn, const db::ShippedModules &asShipped)
{
    const QStringList store = {QStringLiteral("XTSqlData"), QStringLiteral("XTSqlField")};
    QStringList tables;
    for (const QString &t : db::upgradeMetadataTables()) {
        if (TableExists(package, t) && TableExists(conn, t) && !store.contains(t, Qt::CaseInsensitive))
            tables << t;
    }
    for (const QString &t : tables)
        DeleteFromTable(conn, t);
    // Groups before their modules.
    for (auto it = tables.crbegin(); it != tables.crend(); ++it)
        CopyTableRows(package, conn, *it, *it);
    QList<db::KeptModuleText> kept;
    if (TableExists(package, store.first()) && TableExists(conn, store.first()))
        kept = db::upgradeModuleStore(package, conn, asShipped);
    DeleteFromTable(conn, QStringLiteral("XTUpgrade"));
    CopyTableRows(package, conn, QStringLiteral("XTUpgrade"), QStringLiteral("XTUpgrade"));
    if (TableExists(package, QStringLiteral("XTReport")))
        MergeReportTemplates(package, conn);
    return kept;
}

// One line per kept text or caption, and per removed module, for the administrator and the user log.
struct UpgradeNotes {
    QStringList kept, removed;
};

UpgradeNotes notesOf(const QList<db::KeptModuleText> &told)
{
    UpgradeNotes notes;
    QStringList &lines = notes.kept;
    for (const db::KeptModuleText &k : told) {
        const QString module = QStringLiteral("%1（%2）").arg(k.name, k.dataNo);
        if (k.removed) {
            notes.removed << QStringLiteral("模块：%1").arg(module);
            continue;
        }
        if (!k.field.isEmpty()) {
            lines << QStringLiteral("列标题：%1的%2保留为“%3”，新版本为“%4”").arg(module, k.field, k.keptCaption, k.shippedCaption);
            continue;
        }
        QString line = QStringLiteral("SQL语句及列：%1").arg(module);
        if (!k.missingColumns.isEmpty())
            line += QStringLiteral("，新版本的窗口要用的列%1不在保留的语句中，该窗口可能不能正常使用").arg(k.missingColumns.join(QStringLiteral("、")));
        lines << line;
    }
    return notes;
}

// Minor upgrade: every newer version's scripts, then the package's system metadata, in one
// transaction. The scripts run first because they create the tables the metadata fills and
// insert rows of their own that the package's metadata then replaces.
int minorUpgrade(Connection &conn, db::UpgradePackage &package, const QList<db::UpgradeScript> &scripts, ProgressWindow &progress)
{
    Transaction t(conn);
    try {
        const int target = scripts.last().version;
        if (target > db::latestSchemaVersion())
            throw DbError(QStringLiteral("升级包的版本（第%1版）高于本程序（第%2版），请使用与本程序一同发布的升级包！").arg(target).arg(db::latestSchemaVersion()));
        progress.show(QStringLiteral("正在升级数据库的表结构、存储过程和视图......."));
        // Read before the versions run: they may mend a shipped module text the set holds.
        const db::ShippedModules asShipped = db::modulesAsShipped(conn);
        for (const db::UpgradeScript &s : scripts) {
            runScript(conn, s.tableSql, QStringLiteral("Table.txt"), QStringLiteral("升级表结构时发生错误！"), progress);
            runScript(conn, s.proceViewSql, QStringLiteral("ProcedureView.txt"), QStringLiteral("升级存储过程和视图时发生错误！"), progress);
            db::runDataStep(conn, s.version);
        }
        progress.show(QStringLiteral("正在升级数据库的系统数据......"));
        const UpgradeNotes notes = notesOf(replaceMetadata(package.connection(), conn, asShipped));
        for (const QString &line : notes.kept)
            db::writeUserLog(conn, Login().CurrentUserName, GetLocalComputerName(), QStringLiteral("升级保留") + line, QStringLiteral("frmMain"));
        for (const QString &line : notes.removed)
            db::writeUserLog(conn, Login().CurrentUserName, GetLocalComputerName(), QStringLiteral("升级删除") + line, QStringLiteral("frmMain"));
        // The package carries no document counters: the program's metadata files add those a
        // set lacks (and match the package's rows when both are of one release).
        if (db::schemaVersion(conn) == db::latestSchemaVersion()) {
            db::loadSystemMetadata(conn);
            db::mendMoneyOffGrid(conn);
        }
        t.commit();
        // The new tables are read by the set's reader too.
        const QString notice = db::prepareReadOnlyRole(conn);
        progress.close();
        if (!notice.isEmpty())
            ShowHintBox(notice);
        QStringList told;
        if (!notes.kept.isEmpty())
            told << QStringLiteral("升级保留了以下您修改过的内容，新版本发布的内容与之不同，请对照新版本检查：") + kLineBreak + notes.kept.join(kLineBreak);
        if (!notes.removed.isEmpty())
            told << QStringLiteral("升级删除了以下新版本没有的模块，它们是您新增或修改过的，需要时请在SQL语句编辑器中重新新增：") + kLineBreak
                        + notes.removed.join(kLineBreak);
        if (!told.isEmpty())
            ShowHintBox(told.join(kLineBreak + kLineBreak));
        return UpgradeCompleted;
    } catch (const DbError &e) {
        t.rollback();
        progress.close();
        ShowHintBox(QStringLiteral("升级失败！失败原因：") + e.text());
        return UpgradeFailed;
    }
}

// A new account set that could not be filled is dropped and unregistered; when it cannot be
// dropped (someone uses it) its registry row stays, so that it can still be found and removed.
void discardNewAccount(Connection &conn, const CreatedAccount &created)
{
    try {
        DropDatabase(conn, created.dbName.trimmed());
    } catch (const std::exception &) {
        ShowHintBox(QStringLiteral("删除新建升级帐套时失败！可能有人正在使用该帐套！"));
        return;
    }
    db::unregisterAccountSetNamed(conn, created.accountName);
}

// Major upgrade: the user creates a new account set, which receives the open set's data. The
// open set stays as it is; the user logs in to the new one at the next start.
int majorUpgrade(Connection &conn, double current, ProgressWindow &progress, const CreateAccountFn &createAccount)
{
    ShowHintBox(QStringLiteral("系统为了数据的安全性，要求重建一帐套，并把现帐套数据复制到新帐套中.") + kLineBreak + QStringLiteral(" 升级后请使用新帐套！"));
    const CreatedAccount created = createAccount ? createAccount() : CreatedAccount{};
    if (created.dbName.trimmed().isEmpty())
        throw DbError(QStringLiteral("未创建升级帐套！"));
    Connection fresh;
    try {
        progress.show(QStringLiteral("正在升级数据库......"));
        // The new set is reached with the login of the open one.
        ConnectParams p = conn.params();
        p.database = created.dbName.trimmed();
        fresh.open(p);
        progress.show(QStringLiteral("正在将数据从旧帐套中导入新帐套，这可能要花几分钟时间......"));
        CopyAccountBaseData(conn, fresh);
        // The copied rows are the open set's: the versions it had not reached mend them.
        for (int v = int(std::floor(current + 1e-9)) + 1; v <= db::latestSchemaVersion(); ++v)
            db::runDataStep(fresh, v);
        // What the old set held of money comes over as it was: put on the grid here.
        db::mendMoneyOffGrid(fresh);
        fresh.close();
        return UpgradeCompleted;
    } catch (const std::exception &) {
        // The reason is not shown: the start-up reports the failed upgrade.
        fresh.close();
        discardNewAccount(conn, created);
        return UpgradeFailed;
    }
}

// Puts the shared connection back where it was before a restore moved it.
void returnTo(Connection &conn, const QString &database)
{
    UseDatabase(conn, database.isEmpty() ? QStringLiteral("MSDB") : database);
}

} // namespace

QString UpgradePackagePath()
{
    return programHome() + QLatin1Char('/') + UpgradePackageFileName;
}

QString DemoBackupPath()
{
    const QString demo = dataDir() + QLatin1Char('/') + DemoBackupFileName;
    return QFileInfo(demo).isFile() ? demo : dataDir() + QLatin1Char('/') + TemplateBackupFileName;
}

QString DemoDatabaseName()
{
    return QStringLiteral("TaDe") + QString::number(ProgramEdition);
}

QString DemoAccountName()
{
    QString label;
    GetEditionName(ProgramEdition, label);
    return label + QStringLiteral("(默认帐套)");
}

bool IsMajorUpgrade(double current, double target)
{
    // The small margin keeps versions stored as doubles (99.99999...) on their whole number.
    const auto release = [](double v) { return std::floor(v / VersionsPerMajorRelease + 1e-9); };
    return release(target) - release(current) >= 1.0;
}

void setUpgradeProgress(UpgradeProgressFn fn)
{
    g_progress = std::move(fn);
}

int UpdateOldAccount(const CreateAccountFn &createAccount)
{
    // Without a package this program brings no newer schema.
    const QString file = UpgradePackagePath();
    if (!QFileInfo::exists(file))
        return UpgradeNotDone;
    Connection &conn = DMFM().PADOConnetion1;
    ProgressWindow progress;
    db::UpgradePackage package(file);
    const double current = accountVersion(conn);
    const QString engine = conn.driver().engineName();
    // A number this set recorded from an earlier build's empty placeholder is run when the
    // package has a migration of it now.
    QList<db::UpgradeScript> scripts;
    for (int held : db::placeholderVersions(conn)) {
        const QList<db::UpgradeScript> from = package.scriptsAfter(held - 1, engine);
        if (!from.isEmpty() && from.first().version == held && !from.first().name.endsWith(QLatin1String("_reserved.sql")))
            scripts.append(from.first());
    }
    scripts += package.scriptsAfter(current, engine);
    if (scripts.isEmpty())
        return UpgradeNotDone;
    const QString question = QStringLiteral("系统检测到新版本，将升级到新版本。") + kLineBreak + QStringLiteral(" 强烈建议您升级前先备份该帐套数据！")
                             + kLineBreak + QStringLiteral("是否需要升级？");
    if (!AskYesNo(question, QStringLiteral("提示"), QMessageBox::Question))
        return UpgradeNotDone;
    if (!IsAdminByCode(Login().CurrentUserCode)) {
        ShowHintBox(QStringLiteral("对不起，只有系统管理员才可以升级！"));
        return UpgradeNotDone;
    }
    if (IsMajorUpgrade(current, scripts.last().version))
        return majorUpgrade(conn, current, progress, createAccount);
    return minorUpgrade(conn, package, scripts, progress);
}

bool UpdateAccountInp(const QString &strAccount, const QString &strDBName, const QString &strSqlPath)
{
    if (strAccount.trimmed().isEmpty() || strDBName.trimmed().isEmpty())
        return false;
    Connection &conn = DMFM().PADOConnetion1;
    db::AccountInfo info;
    info.accountName = strAccount;
    info.dbName = strDBName;
    info.sqlPath = strSqlPath;
    info.versionFlag = ProgramEdition;
    info.birthAlarm = true;
    info.useOA = false;
    info.posFlag = registryHas(conn, QStringLiteral("COALESCE(PosFlag,0)=?"), 1) ? 0 : 1;
    db::registerAccountSet(conn, info);
    return true;
}

void CreateDemoAccount()
{
    Connection &conn = DMFM().PADOConnetion1;
    db::ensureRegistry(conn);
    if (registryHas(conn, QStringLiteral("VersionFlag=?"), ProgramEdition))
        return;
    const QString dbName = DemoDatabaseName();
    const QString account = DemoAccountName();
    // Database names are compared as the engines fold them.
    if (registryHas(conn, QStringLiteral("LOWER(DBName)=?"), dbName.toLower()) || registryHas(conn, QStringLiteral("AccountName=?"), account))
        return;
    const QString file = DemoBackupPath();
    if (!QFileInfo(file).isFile())
        return;
    const QString folder = GetSqlServerDataDir();
    ProgressWindow progress;
    progress.show(QStringLiteral("正在创建默认帐套，请销候......"));

    // A restore cannot run inside a transaction: the set is restored first and registered after,
    // and removed again when the registration fails. What a killed first start left under the
    // name is replaced; any other database of that name that the registry does not know is left
    // alone.
    const QString previous = conn.currentDatabase();
    try {
        const QString notice = db::restoreAccount(conn, file, dbName, false);
        if (!notice.isEmpty()) {
            progress.close();
            ShowHintBox(notice);
        }
        // The demo set's business happened in the last weeks, whenever it is made.
        conn.useDatabase(dbName);
        db::dateDocumentsToNow(conn, QDateTime::currentDateTime());
    } catch (const DbError &e) {
        returnTo(conn, previous);
        progress.close();
        ShowErrorDialog(QStringLiteral("还原数据库失败！原因：") + e.text());
        return;
    }
    returnTo(conn, previous);

    bool registered = false;
    QString error;
    try {
        Transaction t(conn);
        registered = UpdateAccountInp(account, dbName, folder);
        // New documents follow the demo's own numbers: the organisation's code, the kind's prefix
        // and four digits.
        for (const db::AccountInfo &set : db::accountSets(conn))
            if (registered && set.dbName.compare(dbName, Qt::CaseInsensitive) == 0)
                db::setAccountOptions(conn, set.accountNo,
                                      {{QStringLiteral("GetBillType"), 1}, {QStringLiteral("OrderNoLength"), 4}});
        t.commit();
        if (registered)
            db::finishCreation(conn, dbName);
    } catch (const DbError &e) {
        error = e.text();
    }
    if (!registered) {
        try {
            DropDatabase(conn, dbName);
        } catch (const DbError &) {
        }
    }
    progress.close();
    if (!error.isEmpty())
        ShowMessageBox(QStringLiteral("创建默认帐套失败！原因：") + error, QString(), QMessageBox::Critical);
}

} // namespace tavro::core
