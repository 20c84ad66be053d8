#pragma once

// The till's data layer: its two connections and the work-mode flag every data routine consults,
// the login state (shop, store, cashier), the server clock, the till's own numbers, the cashier
// login and rights, and the short generic routines the sale, download and upload build on.
// No widgets: a routine that has something to tell the cashier hands the text to the message
// sink, which the till's window layer turns into a box.

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace tavro::pos {

// ---- messages for the cashier
enum class MessageKind { Hint, Error };
using MessageSink = std::function<void(MessageKind kind, const QString &caption, const QString &text)>;
// Installs the sink (empty: messages are dropped) and returns the previous one.
MessageSink setMessageSink(MessageSink sink);
void tellHint(const QString &text, const QString &caption = QStringLiteral("提示！"));
void tellError(const QString &text, const QString &caption = QStringLiteral("错误！"));
// Told while a server connection opens (opening true, with the text to show) and once it has
// opened or failed (opening false); the till shows a splash window meanwhile. Returns the previous.
using ConnectNotice = std::function<void(bool opening, const QString &text)>;
ConnectNotice setConnectNotice(ConnectNotice notice);

// ---- program home
// The till's folder: TAVRO_HOME when set, else the executable's folder. Holds SysFile/ (QTSet.ini,
// the local database, pictures), Data/ (the embedded server's account sets) and Tappora.
QString tillHome();
QString sysFilePath(const QString &name);   // tillHome()/SysFile/name; the folder is created
QString defaultIniFile();                   // SysFile/QTSet.ini
QString defaultLocalDatabase();             // SysFile/Tavro.mdb
// One till program per home: the lock file (default SysFile/QTTavro.lock) is held until the
// process ends; false when another running program holds it. A lock left by a program that died
// is taken over.
bool LockTillHome(const QString &lockFile = QString());

// ---- cashier rights (QTCashierRight.RightID)
enum CashierRight {
    RightOpenShift = 1, RightCloseShift = 2, RightSale = 3, RightSaleQuery = 4, RightChangePassword = 5,
    RightSettings = 6, RightBrowseGoods = 7, RightDiscount = 8, RightChangePrice = 9, RightReturn = 10,
    RightGift = 11, RightPoints = 12, RightTakeCash = 13, RightBrowseCards = 14, RightRoundOff = 15,
    RightTopUp = 16, RightCardPassword = 17, RightStock = 18,
};
constexpr int kCashierRightCount = 18;
// The names the back office's cashier editor shows for rights 1..18.
QString cashierRightName(int rightId);

// ---- program-wide state
struct TillState {
    bool blnNetMode = false;
    bool blnDemoAccount = false;
    // A background download runs; written by the main thread before the worker starts and by the
    // worker at its end.
    std::atomic<bool> blnDownloading{false};
    QString strIniFile;
    QString strShopNo, strShopCode, strShopName;
    QString strStoreNo, strStoreName;
    QString strCashierNo, strCashierCode, strCashierName;
    double fltMinDiscount = 100;
    int FirstLen = 0, LastLen = 0, PinyinFlag = 0;
    // Database name fixed by a hosted-server lookup; empty on a plain server.
    QString HostedDBName;

    void resetLogin();
};
TillState &Till();

// The data module: the server connection and the local file's connection, with the settings they
// were opened with (the download worker opens its own pair from them).
struct TDMFM {
    Connection conServer;
    Connection conClient;
    ConnectParams serverParams;
    ConnectParams clientParams;
    // The account name of the set conServer works in, as the back office shows it.
    QString accountName;
};
TDMFM &DMFM();
// Closes both connections (program end, tests).
void closeConnections();

// The connection of the current work mode: the server while connected, else the local file.
Connection &workConnection();
Connection &connectionFor(bool onServer);
// Where a password check that met an older plain-text password stores its hash: connected the
// account set and the till's copy of it, offline the copy alone.
QList<Connection *> passwordCopies();

// ---- connections and work mode
// Opens the local database file (created with its tables when missing), brought to the latest
// local schema, in WAL mode. Failure: error "不能与本地数据库连接！", false.
bool OpenLocalDatabase(const QString &path);
// Connects conn to the server (an empty server is "."; "." is the embedded engine in the till's
// Data/ folder, anything else PostgreSQL host[:port]); database empty or "msdb": the registry only.
// The embedded engine's data folder and the PostgreSQL database the server name is completed with
// (defaults: the till's Data/ folder and "tavro").
void setServerDefaults(const QString &dataFolder, const QString &pgDatabase);
// error: why it did not open; refusal: only a reason that says what to do (a login that may not
// update the server's functions), which the till shows instead of its general words.
bool ConnectServer(Connection &conn, const QString &server, const QString &user, const QString &database,
                   const QString &password, QString *error = nullptr, QString *refusal = nullptr);
// Opens and closes a connection to the server (registry only); true when it answered.
bool TestServerConnection(const QString &server, const QString &user, const QString &password, QString *refusal = nullptr);
// Connects conServer to the account set marked for tills; sets blnNetMode and blnDemoAccount.
// The login is recorded (the restores the set has been through, and the till among the programs
// that have it open); a set another program restores now is refused, naming that program.
bool ConnectPosAccount(const QString &server, const QString &user, const QString &password);
// The POS account set's database name on conServer, made current.
bool FindPosAccountDb(QString &name);
// Why the till may not go on in the set conServer works in: it is under another program's restore
// now, or was replaced by one since the login (the message for the cashier); empty when it may.
// Errors reach the caller. nothingDone: the words of a write that kept nothing, told first in place
// of the sales kept on the till.
QString ServerSetRefusal();
QString ServerSetRefusal(Connection &server, const QString &nothingDone = {});
// Why a write into conServer's set cannot be done now, in one sentence: the server no longer
// answers, or the set is under a restore (naming the program) or was replaced since the login;
// empty when it can.
QString ServerLossReason();
// The server no longer answers, or the set it works in is under a restore or was replaced since
// the login: what the till writes there would be lost.
bool ServerSetLost();
// Connected: goes offline. Offline: reconnects with [ConnectSet] of QTSet.ini; false (and a hint)
// when the server does not answer.
bool ToggleWorkMode();

// ---- till state and lookups
bool CheckShopSetting();
QDateTime GetServerTime();
// Table and field names are identifiers of the program's own; values are always bound.
void LookupField(const QString &table, const QString &keyField, const QString &keyValue, QString &value,
                 bool onServer, const QString &resultField);
bool RecordExists(const QString &table, const QString &keyField, const QString &keyValue, bool onServer);
void DeleteByKey(const QString &table, const QString &keyField, const QString &keyValue, bool onServer);
int MaxIntInTable(const QString &table, const QString &field);
// Next numeric code of a table's key: "0001" for an empty table, then max + 1 without padding.
// A width above 6: error "表序号超过6位", code empty.
void NextCodeInTable(const QString &table, const QString &field, int width, QString &code);
// The next number of a till sequence (QTBill row billName): PreNo + shop code + yyyyMMdd + 5-digit
// serial, counted per day on the local file. The number is committed before it is returned, so a
// crash never hands it out twice; a clock set back keeps counting on the later stored day.
// Empty when the sequence has no row.
void NewQTBillNumber(const QString &billName, QString &number);
// Same, with today's date given (tests, and the clock of the call).
QString NewQTBillNumber(Connection &local, const QString &billName, const QString &shopCode, const QDate &today);
// The till's own number in the account set (QTPos), drawn the first time the till runs connected
// and kept in its file from then on: sale numbers become "XS" + the number in two digits, shift
// numbers "JB" + the same, so two tills of one shop never make one number. Returns the number.
int ClaimTillNumber(Connection &server, Connection &local, const QString &shopNo);

// ---- cashier
// A cashier of the till's shop with that code (as typed) and password. The stored password is a
// hash (the plain text of an older row is accepted once and then stored hashed). Fills the login
// state on success.
bool CheckCashierLogin(const QString &code, const QString &password);
bool HasCashierRight(const QString &cashierNo, int rightId);
bool HasCashierRight(int rightId);   // the logged-in cashier
// Changes the logged-in cashier's password on the server, then in the local file. False with a
// hint when the old password is wrong or the two new ones differ.
bool ChangeCashierPassword(const QString &oldPassword, const QString &newPassword, const QString &confirm);

// ---- generated inserts
// "insert into T(cols) values(:cols)" over the target table's columns that the source has; empty
// when none matches.
void BuildInsertSQL(const QString &table, const Dataset &source, bool onServer, QString &sql);
QString BuildInsertSQL(Connection &target, const QString &table, const QStringList &sourceFields);
// Runs the statement once per source row with the row's values bound by name; the caller owns
// the transaction.
void ExecInsertForAllRows(bool onServer, const QString &sql, const Dataset &source);
void ExecInsertForAllRows(Connection &target, const QString &sql, const Dataset &source);

// An identifier the program composes into SQL (table or column name); refuses anything else.
const QString &checkedIdentifier(const QString &name);

} // namespace tavro::pos
