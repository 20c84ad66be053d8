/*
 * Holds what the till shares across its parts: login and mode state, the server and local
 * connections, and the database work built on them. ConnectPosAccount sets Till().blnNetMode once
 * an account set is found and not under restore; workConnection then means the server, otherwise
 * the local file. Connections must be opened before the lookups, bill numbers and cashier checks
 * that use them. Messages to the user go through a replaceable sink. The last functions build and
 * run the inserts that copy rows between databases whose columns may differ.
 */
#include "tavro/pos/posdata.h"
#include "tavro/pos/serverwrite.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/secretcolumns.h"

#include "tavro/pos/localdb.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/platform/passwordhash.h"
#include "tavro/platform/programhome.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/services/passwords.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <map>
#include <memory>
#include <utility>

namespace tavro::pos {

namespace {

MessageSink &sink()
{
    static MessageSink s;
    return s;
}

// Without a sink the message is dropped, so code that runs with no user interface may call this
// too.
void tell(MessageKind kind, const QString &caption, const QString &text)
{
    if (sink())
        sink()(kind, caption, text);
}

} // namespace

// Hands back the sink it replaces, so a caller can put its own in place for a while and restore
// the old one.
MessageSink setMessageSink(MessageSink s)
{
    MessageSink previous = std::move(sink());
    sink() = std::move(s);
    return previous;
}

void tellHint(const QString &text, const QString &caption)
{
    tell(MessageKind::Hint, caption, text);
}

void tellError(const QString &text, const QString &caption)
{
    tell(MessageKind::Error, caption, text);
}

QString tillHome()
{
    return programHome();
}

// Creates the folder on the way, so the returned path can be written to at once; the file itself
// need not exist.
QString sysFilePath(const QString &name)
{
    const QString folder = tillHome() + QStringLiteral("/SysFile");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

QString defaultIniFile()
{
    return sysFilePath(QStringLiteral("QTSet.ini"));
}

QString defaultLocalDatabase()
{
    return sysFilePath(QStringLiteral("Tavro.mdb"));
}

// Takes the lock that keeps a second program off the same till folder and returns false if another
// holds it. An empty lockFile means the default one in SysFile.
bool LockTillHome(const QString &lockFile)
{
    // Owns the locks until the program ends; destroying a QLockFile would release it.
    static std::map<QString, std::unique_ptr<QLockFile>> held;
    const QString path = lockFile.isEmpty() ? sysFilePath(QStringLiteral("QTTavro.lock")) : lockFile;
    // A second QLockFile on a path this process already holds would be refused, so a repeated call
    // is answered from the map.
    if (held.count(path))
        return true;
    auto lock = std::make_unique<QLockFile>(path);
    // Held as long as the program runs, however long: only a dead holder's lock is taken over.
    lock->setStaleLockTime(0);
    // Does not wait: a folder in use is reported at once.
    if (!lock->tryLock(0))
        return false;
    held.emplace(path, std::move(lock));
    return true;
}

// Rights are numbered from 1 and the position in the table is the number, so right 8 is names[7],
// 打折. Reordering the entries would put other names to the numbers stored in QTCashierRight. A
// number outside the range gives an empty string.
QString cashierRightName(int rightId)
{
    static const char *const names[kCashierRightCount] = {
        "前台当班", "前台交班", "前台销售", "零售查询", "修改密码", "参数设置", "浏览商品", "打折", "改售价",
        "退货", "赠送", "充减积分", "取钱箱款", "浏览会员资料", "抹零", "储值卡冲值", "修改卡密码", "查看库存"};
    if (rightId < 1 || rightId > kCashierRightCount)
        return {};
    return QString::fromUtf8(names[rightId - 1]);
}

// Forgets the cashier but leaves the shop and the work mode. A minimum of 100 is also what
// CheckCashierLogin gives a cashier without a rate.
void TillState::resetLogin()
{
    strCashierNo.clear();
    strCashierCode.clear();
    strCashierName.clear();
    fltMinDiscount = 100;
}

TillState &Till()
{
    static TillState state;
    return state;
}

TDMFM &DMFM()
{
    static TDMFM dm;
    return dm;
}

void closeConnections()
{
    DMFM().conServer.close();
    DMFM().conClient.close();
}

Connection &connectionFor(bool onServer)
{
    return onServer ? DMFM().conServer : DMFM().conClient;
}

Connection &workConnection()
{
    return connectionFor(Till().blnNetMode);
}

// Gives the connections that hold a reachable copy of the passwords, the server first. Offline the
// server is left out even if its connection is still open.
QList<Connection *> passwordCopies()
{
    QList<Connection *> copies;
    if (Till().blnNetMode)
        copies << &DMFM().conServer;
    if (DMFM().conClient.isOpen())
        copies << &DMFM().conClient;
    return copies;
}

const QString &checkedIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(name).hasMatch())
        throw DbError(QStringLiteral("名称%1不是有效的表名或列名！").arg(name));
    return name;
}

// ---- connections and work mode

bool OpenLocalDatabase(const QString &path)
{
    Connection &c = DMFM().conClient;
    // Closed first, so a second call may switch to another file.
    c.close();
    try {
        openLocalFile(c, path);
        DMFM().clientParams = c.params();
        return true;
    } catch (const DbError &e) {
        // openLocalFile can fail after the open, for instance in a migration; closing keeps a
        // half-prepared file from being taken for a usable one.
        c.close();
        tellError(QStringLiteral("不能与本地数据库连接！") + QStringLiteral("\r\n") + e.text());
        return false;
    }
}

namespace {

// Values ConnectServer falls back on for the connections it builds; an empty member means that
// nothing was configured.
struct ServerDefaults {
    QString dataFolder;
    QString pgDatabase;
};

ServerDefaults &serverDefaults()
{
    static ServerDefaults d;
    return d;
}

} // namespace

void setServerDefaults(const QString &dataFolder, const QString &pgDatabase)
{
    serverDefaults() = {dataFolder, pgDatabase};
}

namespace {

ConnectNotice &connectNotice()
{
    static ConnectNotice notice;
    return notice;
}

} // namespace

// Returns the notice it replaces, as setMessageSink does, so that it can be put back.
ConnectNotice setConnectNotice(ConnectNotice notice)
{
    return std::exchange(connectNotice(), std::move(notice));
}

// Builds the parameters, reopens conn and returns whether that worked. A DbError becomes false:
// error receives its text in any case, refusal only when the server itself turned the login down,
// which lets callers tell a wrong login from an unreachable server. Neither string is cleared
// here, so pass them in empty.
bool ConnectServer(Connection &conn, const QString &server, const QString &user, const QString &database,
                   const QString &password, QString *error, QString *refusal)
{
    ConnectParams p;
    p.server = server.isEmpty() ? QStringLiteral(".") : server;
    p.user = user;
    p.password = password;
    // The name msdb stands for no particular set: the login is made without a database and
    // FindPosAccountDb chooses one afterwards.
    p.database = database.compare(QLatin1String("msdb"), Qt::CaseInsensitive) == 0 ? QString() : database;
    p.dataFolder = serverDefaults().dataFolder.isEmpty() ? tillHome() + QStringLiteral("/Data") : serverDefaults().dataFolder;
    if (!serverDefaults().pgDatabase.isEmpty())
        p.pgDatabase = serverDefaults().pgDatabase;
    // An embedded database lives in this folder, which may not exist at the first start.
    if (p.isEmbedded())
        QDir().mkpath(p.dataFolder);
    conn.close();
    bool opened = false;
    {
        const ConnectNotice &notice = connectNotice();
        if (notice)
            notice(true, QStringLiteral("正在与服务器建立连接，请稍后........."));
        // A guard rather than a plain call, so the notice is taken down even if an exception other
        // than DbError leaves the block.
        const auto done = qScopeGuard([&] {
            if (const ConnectNotice &n = connectNotice())
                n(false, QString());
        });
        try {
            conn.open(p);
            opened = true;
        } catch (const DbError &e) {
            if (error)
                *error = e.text();
            if (refusal && e.kind() == DbError::Kind::Refused)
                *refusal = e.text();
        }
    }
    if (!opened)
        return false;
    // The shared connection is told apart by its address. A probe or another private connection
    // leaves the remembered parameters as they were.
    if (&conn == &DMFM().conServer)
        DMFM().serverParams = p;
    return true;
}

// Tries the login on a connection of its own, so the till's current server connection is not
// disturbed.
bool TestServerConnection(const QString &server, const QString &user, const QString &password, QString *refusal)
{
    Connection probe;
    return ConnectServer(probe, server, user, QString(), password, nullptr, refusal);
}

// Picks the account set to sell into and switches the server connection to it. A configured
// HostedDBName must match exactly and is taken whatever its PosFlag; otherwise the flagged set
// with the lowest AccountNo is used. False means the user has been told; an error of the query
// itself goes to the caller as DbError.
bool FindPosAccountDb(QString &name)
{
    Connection &c = DMFM().conServer;
    Dataset rows;
    if (!Till().HostedDBName.isEmpty())
        rows = c.query(QStringLiteral("SELECT AccountNo, AccountName, DBName FROM msdb.AccountInfo WHERE DBName=?"), Params{Till().HostedDBName});
    else
        rows = c.query(QStringLiteral("SELECT AccountNo, AccountName, DBName FROM msdb.AccountInfo WHERE COALESCE(PosFlag,0)=1 ORDER BY AccountNo"));
    if (rows.isEmpty()) {
        tellError(QStringLiteral("没有找到相关POS帐套！请在服务器设置一个POS帐套。"), QStringLiteral("错误"));
        return false;
    }
    name = rows.text(QStringLiteral("DBName"));
    DMFM().accountName = rows.text(QStringLiteral("AccountName"));
    try {
        c.useDatabase(name);
    } catch (const DbError &) {
        tellError(QStringLiteral("无法连接到POS帐套,请检查网络是否断开！"), QStringLiteral("错误"));
        return false;
    }
    // Kept in step with the switch, since ConnectServer stored these parameters before a set was
    // chosen.
    DMFM().serverParams.database = name;
    return true;
}

namespace {

// The set as the back office names it (its account name), the database's name where none is known.
QString setCaption(const QString &database)
{
    return DMFM().accountName.isEmpty() ? database : DMFM().accountName;
}

} // namespace

// Goes online in steps: log in, find the set, check that it is not being restored, and only then
// raise blnNetMode. A refused login is shown to the user, while an unreachable server just returns
// false and is left to the caller to report.
bool ConnectPosAccount(const QString &server, const QString &user, const QString &password)
{
    QString loginRefusal;
    if (!ConnectServer(DMFM().conServer, server, user, QStringLiteral("msdb"), password, nullptr, &loginRefusal)) {
        if (!loginRefusal.isEmpty())
            tellError(loginRefusal, QStringLiteral("错误"));
        return false;
    }
    QString name;
    bool found = false;
    try {
        found = FindPosAccountDb(name);
    } catch (const DbError &) {
        found = false;
    }
    if (!found) {
        tellError(QStringLiteral("无法取得帐套信息！"), QStringLiteral("错误"));
        Till().blnNetMode = false;
        return false;
    }
    // A set under a restore is not sold into: what the till wrote there would be replaced.
    QString refusal;
    // A state that cannot be read counts as a refusal too, so the till does not go online without
    // knowing it.
    try {
        const db::SetRestoreState state = db::setRestoreState(DMFM().conServer, name);
        if (state.restoring)
            refusal = QStringLiteral("帐套“%1”正在被%2恢复数据，请在恢复完成后再进行【连网销售】！").arg(setCaption(name), state.holder);
        else
            db::trackOpenSet(DMFM().conServer);
    } catch (const UserError &e) {
        refusal = e.text();
    }
    if (!refusal.isEmpty()) {
        // Closed before the message is shown, so the connection is not kept on the set while the
        // user reads.
        DMFM().conServer.close();
        tellError(refusal, QStringLiteral("错误"));
        Till().blnNetMode = false;
        return false;
    }
    Till().blnNetMode = true;
    // Compares with case: Demo01 marks a demo account, demo01 does not.
    if (name.left(4) == QLatin1String("Demo"))
        Till().blnDemoAccount = true;
    return true;
}

QString ServerSetRefusal()
{
    return ServerSetRefusal(DMFM().conServer);
}

namespace {

// Why the set refuses the till now (empty when it does not), and what becomes of its sales then.
struct SetRefusal {
    QString reason;
    QString salesKept;
};

// Asks whether the set was replaced since this connection's login and words the answer. With no
// current set there is nothing to ask about. The two replaced cases differ in the advice: during a
// restore the user has to wait for its end, after it he can go online at once.
SetRefusal setRefusal(Connection &server)
{
    const QString set = server.currentDatabase();
    if (set.isEmpty())
        return {};
    const db::SetReplacementState state = db::setReplacedSinceLogin(server, set);
    switch (state.replaced) {
    case db::SetReplacement::Restoring:
        return {QStringLiteral("帐套“%1”正在被%2恢复数据，与它的连接已断开。").arg(setCaption(set), state.holder),
                QStringLiteral("，销售保存在本机，恢复完成后切换到【连网销售】并上传数据。")};
    case db::SetReplacement::Restored:
        return {QStringLiteral("帐套“%1”已被其他程序恢复数据，与它的连接已断开。").arg(setCaption(set)),
                QStringLiteral("，销售保存在本机，请切换到【连网销售】并上传数据。")};
    case db::SetReplacement::None:
        break;
    }
    return {};
}

} // namespace

// Puts together the full message for the user, empty when the set is still good. The salesKept
// text starts with a comma because it continues the sentence about the offline mode; with
// nothingDone that sentence is closed by a full stop instead.
QString ServerSetRefusal(Connection &server, const QString &nothingDone)
{
    const SetRefusal refusal = setRefusal(server);
    if (refusal.reason.isEmpty())
        return {};
    const QString offline = QStringLiteral("\r系统自动切换到『断网销售』模式");
    // A write that kept nothing says so first, and speaks of no sales kept.
    if (!nothingDone.isEmpty())
        return nothingDone + QLatin1Char('\r') + refusal.reason + offline + QStringLiteral("。");
    return refusal.reason + offline + refusal.salesKept;
}

// Tells a lost network from a replaced set; an empty result means the server can still be used.
// The ping comes first because the question about the set needs a working connection.
QString ServerLossReason()
{
    Connection &server = DMFM().conServer;
    if (!server.ping())
        return QStringLiteral("网络故障，与服务器的连接已断开。");
    try {
        return setRefusal(server).reason;
    } catch (const UserError &) {
        // The question failed although the first ping passed. The second ping decides: if the
        // server still answers, the error is not treated as a loss.
        return server.ping() ? QString() : QStringLiteral("网络故障，与服务器的连接已断开。");
    }
}

bool ServerSetLost()
{
    return !ServerLossReason().isEmpty();
}

// Going offline needs no server and always succeeds. Going online reconnects from the settings
// file, so changed settings take effect here, and on failure the till stays offline with a hint.
bool ToggleWorkMode()
{
    TillState &t = Till();
    if (t.blnNetMode) {
        t.blnNetMode = false;
        return true;
    }
    // Remains the stated reason when ConnectPosAccount returns false without throwing.
    QString reason = QStringLiteral("无法与服务器建立连接！");
    try {
        DMFM().conServer.close();
        const ConnectSettings s = readConnectSettings(t.strIniFile);
        if (ConnectPosAccount(s.serverName, s.dbaName, s.password))
            return true;
    } catch (const UserError &e) {
        reason = e.text();
    }
    t.blnNetMode = false;
    tellHint(QStringLiteral(" 切换到【连网销售】模式失败，原因：") + reason + QStringLiteral("。"), QStringLiteral("提示"));
    return false;
}

// ---- till state and lookups

bool CheckShopSetting()
{
    // Both numbers must be in the settings file. Offline that is enough; online the shop must also
    // exist on the server.
    const QString shopNo = IniReadString(Till().strIniFile, QStringLiteral("SysSet"), QStringLiteral("ShopNo"));
    const QString storeNo = IniReadString(Till().strIniFile, QStringLiteral("SysSet"), QStringLiteral("StoreNo"));
    if (shopNo.isEmpty() || storeNo.isEmpty())
        return false;
    if (!Till().blnNetMode)
        return true;
    return !DMFM().conServer.query(QStringLiteral("SELECT ShopNo FROM QTShop WHERE ShopNo=?"), Params{shopNo}).isEmpty();
}

QDateTime GetServerTime()
{
    if (!Till().blnNetMode)
        return QDateTime::currentDateTime();
    // The server's clock is kept as its distance from the till's and read again after a minute
    // or on another connection: prices and promotions ask for it at every scan, and a round trip
    // each time was a good part of a scan on a remote server.
    static qint64 offsetMs = 0;
    static QElapsedTimer age;
    static QString readFrom;
    Connection &server = DMFM().conServer;
    // Names server, database and set together, so a switch of any of them makes the stored
    // distance void.
    const QString from = server.params().server + u'/' + server.params().pgDatabase + u'/' + server.currentDatabase();
    if (!age.isValid() || age.elapsed() > 60000 || from != readFrom) {
        const QVariant v = server.scalar(QStringLiteral("SELECT GetDate() AS ServerTime"));
        QDateTime t = v.toDateTime();
        // A driver may give the time as text that the variant does not convert; it is then read as
        // an ISO date.
        if (!t.isValid())
            t = QDateTime::fromString(v.toString(), Qt::ISODate);
        // Falls back to the till's clock without storing a distance, so the next call asks the
        // server again.
        if (!t.isValid())
            return QDateTime::currentDateTime();
        // With the till at 10:00:00 and the server at 10:00:07 the distance is 7000 ms, added to
        // the till's clock on each call until it is read anew.
        offsetMs = QDateTime::currentDateTime().msecsTo(t);
        age.start();
        readFrom = from;
    }
    return QDateTime::currentDateTime().addMSecs(offsetMs);
}

// Sets value to the field of the matching row, or to an empty string when there is none, so old
// content never remains. The three names go into the SQL as text and are checked; the key value is
// bound.
void LookupField(const QString &table, const QString &keyField, const QString &keyValue, QString &value,
                 bool onServer, const QString &resultField)
{
    const Dataset d = connectionFor(onServer).query(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                                                        .arg(checkedIdentifier(resultField), checkedIdentifier(table),
                                                             checkedIdentifier(keyField)),
                                                    Params{keyValue});
    value = d.isEmpty() ? QString() : d.text(resultField);
}

bool RecordExists(const QString &table, const QString &keyField, const QString &keyValue, bool onServer)
{
    return !connectionFor(onServer)
                .query(QStringLiteral("SELECT %1 FROM %2 WHERE %1=?").arg(checkedIdentifier(keyField), checkedIdentifier(table)),
                       Params{keyValue})
                .isEmpty();
}

void DeleteByKey(const QString &table, const QString &keyField, const QString &keyValue, bool onServer)
{
    connectionFor(onServer).exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(checkedIdentifier(table), checkedIdentifier(keyField)),
                                 Params{keyValue});
}

// An empty table gives NULL from MAX, returned as 0, so adding one gives 1 as the first number.
int MaxIntInTable(const QString &table, const QString &field)
{
    const QVariant v = workConnection().scalar(
        QStringLiteral("SELECT MAX(%1) AS MField FROM %2").arg(checkedIdentifier(field), checkedIdentifier(table)));
    return v.isNull() ? 0 : int(v.toLongLong());
}

// Gives the number after the highest numeric code: from 0007, 12 and A3 it makes 13. Codes with a
// point or an e are left out because they can pass as numeric without being whole numbers, and the
// limit of 18 digits keeps the cast within BIGINT. A table without a numeric code starts at 0001.
// A width above 6 is refused, with code left empty.
void NextCodeInTable(const QString &table, const QString &field, int width, QString &code)
{
    code.clear();
    if (width > 6) {
        tellError(QStringLiteral("表序号超过6位"));
        return;
    }
    // Only codes that are whole numbers count: a code of letters is no number to follow (and
    // PostgreSQL refuses to cast it).
    const QVariant v = workConnection().scalar(QStringLiteral("SELECT MAX(CAST(%1 AS BIGINT)) AS MField FROM %2 WHERE IsNumeric(%1)=1 "
                                                              "AND %1 NOT LIKE '%.%' AND LOWER(%1) NOT LIKE '%e%' AND LENGTH(%1)<=18")
                                                   .arg(checkedIdentifier(field), checkedIdentifier(table)));
    if (v.isNull() || v.toString().isEmpty())
        code = QStringLiteral("0001");
    else
        code = QString::number(v.toLongLong() + 1);
}

QString NewQTBillNumber(Connection &local, const QString &billName, const QString &shopCode, const QDate &today)
{
    // The read and the step forward are one immediate transaction: a second till process on the
    // same file waits, and a number is handed out only once its successor is on disk.
    Transaction t(local);
    const Dataset row = local.query(QStringLiteral("SELECT PreNo, BillDate, BillLine FROM QTBill WHERE BillName=?"), Params{billName});
    if (row.isEmpty())
        return {};
    QDate billDate = row.toDateTime(QStringLiteral("BillDate")).date();
    int line = row.isNull(QStringLiteral("BillLine")) ? 1 : row.toInt(QStringLiteral("BillLine"));
    // A new day starts again at 1. A stored date later than today is kept and counted on, so a
    // till clock set back does not hand out the same numbers again.
    if (!billDate.isValid() || billDate < today) {
        billDate = today;
        line = 1;
    }
    const QString number = row.text(QStringLiteral("PreNo")) + shopCode + billDate.toString(QStringLiteral("yyyyMMdd"))
                           + QString::number(line).rightJustified(5, QLatin1Char('0'));
    // Stores the next free line, not the one just used; 12 handed out leaves 13.
    local.exec(QStringLiteral("UPDATE QTBill SET BillDate=?, BillLine=? WHERE BillName=?"),
               Params{QDateTime(billDate, QTime(0, 0)), line + 1, billName});
    t.commit();
    return number;
}

// Returns the till's number, drawing one on the server the first time. Once the local SaleOrder
// row has a number above 0 the server is not asked, so the number stays the same from start to
// start.
int ClaimTillNumber(Connection &server, Connection &local, const QString &shopNo)
{
    const QVariant own = local.scalar(QStringLiteral("SELECT PosNo FROM QTBill WHERE BillName='SaleOrder'"));
    if (!own.isNull() && own.toInt() > 0)
        return own.toInt();
    int number = 0;
    try {
        // Drawn under the table's key lock, so two tills starting at once get two numbers. Should
        // the till stop before its file has the number, the next start draws another: a gap,
        // never a number used twice.
        ServerWrite write(server);
        server.lockKeyDraw(QStringLiteral("QTPos"));
        // An empty QTPos gives 1. The row inserted next is what makes the following till draw a
        // higher number.
        number = server.scalar(QStringLiteral("SELECT COALESCE(MAX(PosNo),0)+1 FROM QTPos")).toInt();
        server.exec(QStringLiteral("INSERT INTO QTPos (PosNo, ShopNo, HostName, RegDate) VALUES (?, ?, ?, GetDate())"),
                    Params{number, shopNo, QSysInfo::machineHostName().left(100)});
        write.commit();
    } catch (const UserError &e) {
        PassServerLoss(e.text(), kTillNotRegistered);
        throw;
    }
    // Padded to two digits, not cut: 7 gives XS07 and JB07, 123 gives XS123.
    const QString two = QString::number(number).rightJustified(2, QLatin1Char('0'));
    // Written after the server's commit, and both bill kinds together, so sales and shift bills
    // carry the same till number.
    Transaction t(local);
    local.exec(QStringLiteral("UPDATE QTBill SET PreNo=?, PosNo=? WHERE BillName='SaleOrder'"), Params{QStringLiteral("XS") + two, number});
    local.exec(QStringLiteral("UPDATE QTBill SET PreNo=?, PosNo=? WHERE BillName='OnOverOrder'"), Params{QStringLiteral("JB") + two, number});
    t.commit();
    return number;
}

void NewQTBillNumber(const QString &billName, QString &number)
{
    number = NewQTBillNumber(DMFM().conClient, billName, Till().strShopCode, QDate::currentDate());
}

// ---- cashier

bool CheckCashierLogin(const QString &code, const QString &password)
{
    TillState &t = Till();
    const Dataset rows = workConnection().query(
        QStringLiteral("SELECT CashierNo, CashierCode, CashierName, Password, PremiumRate FROM QTCashier WHERE ShopNo=? AND CashierCode=?"),
        Params{t.strShopNo, code});
    // A code may occur more than once in a shop, so the password decides which row logs in. Till()
    // is written only after a match; a failed login leaves the previous cashier in place.
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (!services::CheckStoredPassword(passwordCopies(), QStringLiteral("QTCashier"), QStringLiteral("CashierNo"),
                                           rows.value(r, QStringLiteral("CashierNo")), rows.value(r, QStringLiteral("Password")).toString(), password))
            continue;
        t.strCashierNo = rows.value(r, QStringLiteral("CashierNo")).toString();
        t.strCashierCode = rows.value(r, QStringLiteral("CashierCode")).toString();
        t.strCashierName = rows.value(r, QStringLiteral("CashierName")).toString();
        const double rate = rows.value(r, QStringLiteral("PremiumRate")).toDouble();
        // A missing or zero rate means that no discount limit was entered and is read as 100.
        t.fltMinDiscount = rate == 0 ? 100 : rate;
        return true;
    }
    return false;
}

// Reads the right from the database at each call, so a change takes effect without a new login;
// offline it shows after a download.
bool HasCashierRight(const QString &cashierNo, int rightId)
{
    return !workConnection()
                .query(QStringLiteral("SELECT RightID FROM QTCashierRight WHERE CashierNo=? AND RightID=?"), Params{cashierNo, rightId})
                .isEmpty();
}

bool HasCashierRight(int rightId)
{
    return HasCashierRight(Till().strCashierNo, rightId);
}

// Works on the server whatever the mode, so a server connection is needed. The old password is
// checked before the two new entries are compared; those failures give a hint and false, while a
// database error is thrown.
bool ChangeCashierPassword(const QString &oldPassword, const QString &newPassword, const QString &confirm)
{
    TillState &t = Till();
    Connection &server = DMFM().conServer;
    const QVariant stored = server.scalar(QStringLiteral("SELECT Password FROM QTCashier WHERE CashierNo=?"), Params{t.strCashierNo});
    // A NULL can mean an empty password field or no such cashier; the second query tells them
    // apart. An unknown cashier gets the same hint as a wrong password.
    if (stored.isNull() && server.query(QStringLiteral("SELECT CashierNo FROM QTCashier WHERE CashierNo=?"), Params{t.strCashierNo}).isEmpty()) {
        tellHint(QStringLiteral("您输入的旧密码不正确！"));
        return false;
    }
    if (!VerifyPassword(stored.toString(), oldPassword)) {
        tellHint(QStringLiteral("您输入的旧密码不正确！"));
        return false;
    }
    if (newPassword != confirm) {
        tellHint(QStringLiteral("您输入的新密码输入不一致！"));
        return false;
    }
    const QString hash = HashedSecret(QStringLiteral("QTCashier"), QStringLiteral("Password"), newPassword);
    // The server takes the change first; the local copy follows, and the next download would
    // bring it anyway. Raising DownLogNo lets other tills of the shop fetch it too.
    try {
        ServerWrite write(server, true);
        // One above the highest number in the table: with 41 as the maximum the row gets 42, and a
        // till whose mark is 41 fetches it in its next incremental run.
        const QVariant max = server.scalar(QStringLiteral("SELECT MAX(DownLogNo) FROM QTCashier"));
        server.exec(QStringLiteral("UPDATE QTCashier SET Password=?, DownLogNo=? WHERE CashierNo=?"),
                    Params{hash, max.toLongLong() + 1, t.strCashierNo});
        // Runs before the server's commit, so a failure in the local file leaves the server's
        // change uncommitted.
        DMFM().conClient.exec(QStringLiteral("UPDATE QTCashier SET Password=? WHERE CashierNo=?"), Params{hash, t.strCashierNo});
        write.commit();
    } catch (const UserError &e) {
        PassServerLoss(e.text(), kCashierPasswordNotDone);
        throw;
    }
    return true;
}

// ---- generated inserts

QString BuildInsertSQL(Connection &target, const QString &table, const QStringList &sourceFields)
{
    QStringList columns;
    QStringList values;
    // Goes through the target's columns and keeps those the source also has, without regard to
    // case. A target with GoodsNo and Memo and a source with goodsno and Extra give insert into
    // T(GoodsNo) values(:GoodsNo). Placeholders carry the target's spelling.
    for (const QString &col : target.columnNames(checkedIdentifier(table))) {
        for (const QString &f : sourceFields) {
            if (f.compare(col, Qt::CaseInsensitive) == 0) {
                columns << col;
                values << QLatin1Char(':') + col;
                break;
            }
        }
    }
    // With no column in common the SQL is empty, which ExecInsertForAllRows takes as nothing to
    // do.
    if (columns.isEmpty())
        return {};
    return QStringLiteral("insert into %1(%2) values(%3)").arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

void BuildInsertSQL(const QString &table, const Dataset &source, bool onServer, QString &sql)
{
    sql = BuildInsertSQL(connectionFor(onServer), table, source.fieldNames());
}

// Runs the insert once for each source row. Placeholders are resolved to column positions once,
// before the first row, so a name the source lacks throws with nothing written. It opens no
// transaction; a caller that needs all rows or none must hold one.
void ExecInsertForAllRows(Connection &target, const QString &sql, const Dataset &source)
{
    if (sql.isEmpty() || source.isEmpty())
        return;
    static const QRegularExpression placeholder(QStringLiteral(":(\\w+)"));
    // The search for placeholders starts at the values list where it is found, otherwise at the
    // beginning of the text, as with VALUES followed by a space.
    const qsizetype valuesAt = sql.indexOf(QLatin1String("values("), 0, Qt::CaseInsensitive);
    QList<int> columns;
    auto it = placeholder.globalMatch(sql, valuesAt < 0 ? 0 : valuesAt);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        const int index = source.fieldIndex(name);
        if (index < 0)
            throw DbError(QStringLiteral("数据集中没有字段%1！").arg(name));
        columns << index;
    }
    Connection::Statement st(target, sql);
    // Values are bound by position, in the order the placeholders appear, and the same list is
    // refilled for each row.
    Params values(columns.size());
    const int rows = source.rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < columns.size(); ++i)
            values[i] = source.value(r, columns.at(i));
        st.exec(values);
    }
}

void ExecInsertForAllRows(bool onServer, const QString &sql, const Dataset &source)
{
    ExecInsertForAllRows(connectionFor(onServer), sql, source);
}

} // namespace tavro::pos
