#pragma once

// The web-shop link: the shop's MySQL database (ECShop schema with the exchange's own columns,
// tables and procedures), the statement batches that carry rows between it and the account
// database, and the two runs: goods up, members, orders and deliveries down. No widgets.

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavro::links {

// Where the shop's database server is. The central-parameter file names it.
struct WebShopParams {
    QString server;
    QString database;
    QString user;
    QString password;
    int port = 3306;
    int timeoutSec = 10;  // connecting, and each read or write of the server
};

// Reads the web-shop server, login and port from the central-parameter file; the database only
// when params.database comes in empty. Throws DbError when the file cannot be read.
void ReadB2CMySqlParams(WebShopParams &params);

// One connection to the shop's database (Qt's MySQL driver). Every failure throws DbError with
// the server's message; no password ever reaches a message.
class WebShopConnection {
public:
    WebShopConnection();
    ~WebShopConnection();
    WebShopConnection(const WebShopConnection &) = delete;
    WebShopConnection &operator=(const WebShopConnection &) = delete;

    void open(const WebShopParams &params);
    bool tryOpen(const WebShopParams &params, QString *error = nullptr);
    void close();
    bool isOpen() const;
    const WebShopParams &params() const { return m_params; }

    // Values are bound to "?" placeholders in order.
    int exec(const QString &sql, const QVariantList &values = {});
    Dataset query(const QString &sql, const QVariantList &values = {});
    void begin();
    void commit();
    void rollback();  // never throws
    bool inTransaction() const { return m_inTransaction; }
    QSqlDatabase &db() { return m_db; }

private:
    QSqlQuery run(const QString &sql, const QVariantList &values);

    QSqlDatabase m_db;
    QString m_name;
    WebShopParams m_params;
    bool m_inTransaction = false;
};

// The program's shared web-shop connection, used on the user-interface thread.
WebShopConnection &B2CMYSQLConnection();

// Opens conn on the shop's server with databaseName (parameters from the central file); false
// when the server refuses or does not answer. Errors reading the central file reach the caller.
bool ConnectB2CMySql(WebShopConnection &conn, const QString &databaseName);
// The shop database of a shop account from the central service database ("" when not
// registered). Errors of the central file or database reach the caller.
QString GetB2CMySqlDbName(const QString &accountName, const QString &accountPassword, bool useSecondServer);

// ---- statement templates: "Insert Into T(c1,c2,...) Values(:f1,:f2,...)", each placeholder a
// field of the rows. Values are bound, never written into the text.
struct InsertTemplate {
    QString table;
    QString head;         // "Insert Into T(c1,c2,...) Values"
    QStringList fields;   // placeholder names in order
};
InsertTemplate ParseInsertTemplate(const QString &text);

struct FilledStatement {
    QString sql;          // the template with "?" in place of each placeholder
    QVariantList values;  // null for a null field; the key value for the key field
};
// One statement for row of rows. A placeholder whose field the rows lack raises DbError naming it.
FilledStatement FillSqlTemplate(const QString &text, const Dataset &rows, int row, const QString &keyField = {},
                                const QString &keyValue = {});
// Every row of rows through the template on the shop's connection, in multi-row statements.
void ExecMySqlBatch(WebShopConnection &conn, const QString &text, const Dataset &rows);
// Every row of rows through the template on the account database. Key field "ClientNo": the
// clients are numbered from the next client code on (the first gets the offered code plus one).
// Text values longer than their column are refused, naming the row and column.
void ExecSqlServerBatch(Connection &conn, const QString &text, const Dataset &rows, const QString &keyField = {},
                        const QString &organCode = {});

// ---- the runs
struct WebShopSwitches {
    bool modify = false;       // re-send every goods type and brand
    bool goodsToSoft = false;  // bring the shop's own goods into the account set
};

// What a run took over, one line per row, and its counts.
struct WebShopReport {
    QStringList lines;
    int categories = 0, brands = 0, goodsRows = 0, shopGoods = 0;
    int members = 0, orders = 0, deliveries = 0;
};

using WebShopProgress = std::function<void(int percent)>;

// No two runs overlap, whether started from the dialog or the worker.
QMutex &webShopRunLock();

// Goods types, brands and changed goods up to the shop (and, with goodsToSoft, the shop's own
// goods down), in one transaction on each side; marks advance only with the commit. Throws
// after rolling both sides back.
WebShopReport UploadWebShopGoods(Connection &account, WebShopConnection &shop, const WebShopSwitches &switches,
                                 const WebShopProgress &progress = {});
// Members, paid orders and deliveries down, in one account transaction. Throws after rolling
// back; the shop is only read.
WebShopReport DownloadWebShopOrders(Connection &account, WebShopConnection &shop, const QString &organCode,
                                    const WebShopProgress &progress = {});

// Section "B2C" of ConfigServer.ini and its keys.
namespace b2cini {
inline const QString Section = QStringLiteral("B2C");
inline const QString DBName = QStringLiteral("B2CDBName");
inline const QString GoodsToSoft = QStringLiteral("B2CGoodsToSoft");
inline const QString Modify = QStringLiteral("B2CModfy");
inline const QString AutoGoods = QStringLiteral("AutoGoods");
inline const QString AutoGoodsTime = QStringLiteral("AutoGoodsTime");
inline const QString AutoOrder = QStringLiteral("AutoOrder");
inline const QString AutoOrderTime = QStringLiteral("AutoOrderTime");
inline const QString GoodsDowntime = QStringLiteral("GoodsDowntime");
inline const QString OrderDowntime = QStringLiteral("OrderDowntime");
} // namespace b2cini

// The switches as last saved in the settings file.
WebShopSwitches ReadWebShopSwitches(const QString &iniPath);

// One run as the dialog's buttons and the worker make it: the switches from the settings file,
// the run, and on success the run's time in the settings file ("yyyy-MM-dd hh:mm:ss"). A shop
// connection not yet open is opened on the account set's shop database first. Never throws.
struct WebShopRunResult {
    bool ok = false;
    QString message;  // "同步商品资料成功！", "下载订单失败！失败原因:..."
    WebShopReport report;
};
WebShopRunResult RunB2CGoodsUpload(Connection &account, WebShopConnection &shop, const QString &iniPath,
                                   const WebShopProgress &progress = {});
WebShopRunResult RunB2COrderDownload(Connection &account, WebShopConnection &shop, const QString &iniPath,
                                     const QString &organCode, const WebShopProgress &progress = {});

} // namespace tavro::links
