/*
 * Moves data between the back-office account set and the web shop's MySQL database. The two Run
 * functions at the end are the way in for callers that want a message instead of an exception:
 * they open the shop connection if needed, run the transfer and record the time of success. Goods
 * go up in the order categories, brands, goods, with goods made in the shop optionally coming
 * back; members, orders and deliveries come down. Apart from orders, a transfer is limited by a
 * high-water mark, so a run takes only what lies above it. Bulk rows pass through work tables that
 * stored procedures turn into real records. One mutex keeps the two transfers from overlapping.
 */
#include "tavro/links/webshop.h"

#include "tavro/database/webshop.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/usererror.h"
#include "tavro/services/numbering.h"

#include <QDateTime>
#include <QMutexLocker>
#include <algorithm>

namespace tavro::links {

namespace {

void step(const WebShopProgress &progress, int percent)
{
    // The callback may be empty; calling an empty std::function would throw.
    if (progress)
        progress(percent);
}

// The marks are kept in the shop's own downlog table, one row per back-office table. Without a row
// the mark is 0, and every key above 0 counts as new.
qint64 getMark(WebShopConnection &shop, const QString &table)
{
    const Dataset row = shop.query(QStringLiteral("Select DownLogNo From downlog where DownTable=?"), {table});
    return row.isEmpty() ? 0 : row.value(0, QStringLiteral("DownLogNo")).toLongLong();
}

void setMark(WebShopConnection &shop, const QString &table, qint64 n)
{
    // This is an update only, so the row for the table has to exist in downlog already for the
    // mark to be kept.
    shop.exec(QStringLiteral("Update downlog Set DownLogNo=? where DownTable=?"), {n, table});
}

// A field as the shop's text columns take it: an empty text for null.
QString textOf(const Dataset &rows, int r, const char *field)
{
    // The test has to be isNull: Qt treats a null and an empty QString as equal, yet a null one
    // may be bound as SQL NULL.
    const QString s = rows.value(r, QLatin1String(field)).toString();
    return s.isNull() ? QStringLiteral("") : s;
}

// Rows of a base list whose numeric key is above the mark, in key order. Keys are text; the
// marks count them as numbers.
QList<int> rowsAbove(const Dataset &rows, const QString &key, qint64 mark, qint64 &highest)
{
    // Pairs of key and row index, so that sorting orders by number. With mark 9 and the keys "10",
    // "9" and "12", the result is the rows of 10 and 12; compared as text, "10" would fall below
    // "9".
    QList<std::pair<qint64, int>> picked;
    for (int r = 0; r < rows.rowCount(); ++r) {
        bool ok = false;
        // Surrounding blanks are tolerated, so " 12 " counts as 12. A key that is not a whole
        // number, such as "A1", fails the conversion and its row is left out.
        const qint64 n = rows.value(r, key).toString().trimmed().toLongLong(&ok);
        if (ok && n > mark)
            picked.append({n, r});
    }
    std::sort(picked.begin(), picked.end());
    QList<int> out;
    // Starts at the mark, so the caller gets the old mark back when nothing was picked.
    highest = mark;
    for (const auto &[n, r] : picked) {
        out << r;
        highest = std::max(highest, n);
    }
    return out;
}

// Sends new categories, or with modify set sends them again in full: the mark is then taken as 0
// and the rows sent earlier are replaced. Returns the number of categories sent.
int uploadCategories(Connection &account, WebShopConnection &shop, bool modify, WebShopReport &report)
{
    const qint64 mark = modify ? 0 : getMark(shop, QStringLiteral("JBGoodsType"));
    const Dataset rows = account.query(QStringLiteral("Select GoodsTypeNo, GoodsTypeName, ParentNo From JBGoodsType"));
    qint64 highest = 0;
    const QList<int> picked = rowsAbove(rows, QStringLiteral("GoodsTypeNo"), mark, highest);
    // Leaves before the delete, so a modify run with nothing to send does not empty the shop's
    // categories.
    if (picked.isEmpty())
        return 0;
    // Rows sent from the back office carry a GoodsTypeNo. Categories created in the shop itself
    // have none and survive the delete.
    if (modify)
        shop.exec(QStringLiteral("Delete From ecs_category Where LENGTH(GoodsTypeNo)<>0"));
    for (int r : picked) {
        // The parent goes along as its back-office number only, because its cat_id may not exist
        // yet. The update after the loop turns it into parent_id: if category 2 was given cat_id
        // 31, a category with ParentNo 2 gets parent_id 31, and one without a match gets 0. That
        // update reads ecs_category through a derived table, since MySQL refuses a plain subquery
        // on the table being updated.
        shop.exec(QStringLiteral("Insert Into ecs_category(cat_name,is_show,GoodsTypeNo,ParentNo) values(?,1,?,?)"),
                  {textOf(rows, r, "GoodsTypeName"), textOf(rows, r, "GoodsTypeNo"),
                   textOf(rows, r, "ParentNo")});
        report.lines << QStringLiteral("类别 %1 %2").arg(textOf(rows, r, "GoodsTypeNo"),
                                                        textOf(rows, r, "GoodsTypeName"));
    }
    // Every sent category hangs under its back-office parent (top-level ones under none).
    shop.exec(QStringLiteral("update ecs_category Set parent_id=IFNULL((Select cat_id From (Select cat_id,GoodsTypeNo From ecs_category) a "
                             "Where a.GoodsTypeNo=ecs_category.ParentNo and LENGTH(a.GoodsTypeNo)<>0 LIMIT 1),0) Where LENGTH(GoodsTypeNo)<>0"));
    setMark(shop, QStringLiteral("JBGoodsType"), highest);
    return int(picked.size());
}

// Follows the same pattern as uploadCategories, with BrandNo marking the rows that came from the
// back office. Brands have no hierarchy, so no second pass is needed.
int uploadBrands(Connection &account, WebShopConnection &shop, bool modify, WebShopReport &report)
{
    const qint64 mark = modify ? 0 : getMark(shop, QStringLiteral("JBBrand"));
    const Dataset rows = account.query(QStringLiteral("Select BrandNo, BrandName, Memo, Url From JBBrand"));
    qint64 highest = 0;
    const QList<int> picked = rowsAbove(rows, QStringLiteral("BrandNo"), mark, highest);
    if (picked.isEmpty())
        return 0;
    // Without this delete a modify run would insert a second copy of every brand sent before,
    // because its mark is 0.
    if (modify)
        shop.exec(QStringLiteral("Delete From ecs_brand Where LENGTH(BrandNo)<>0"));
    for (int r : picked) {
        shop.exec(QStringLiteral("Insert Into ecs_brand(brand_name,is_show,brand_desc,site_url,BrandNo) values(?,1,?,?,?)"),
                  {textOf(rows, r, "BrandName"), textOf(rows, r, "Memo"),
                   textOf(rows, r, "Url"), textOf(rows, r, "BrandNo")});
        report.lines << QStringLiteral("品牌 %1 %2").arg(textOf(rows, r, "BrandNo"),
                                                        textOf(rows, r, "BrandName"));
    }
    setMark(shop, QStringLiteral("JBBrand"), highest);
    return int(picked.size());
}

// The placeholders carry the column names of the query in uploadGoods. A column added here needs
// the same name there; that is why the query supplies Weight even though it is null.
const QString kGoodsTemplate = QStringLiteral(
    "Insert Into GoodsTemp(GoodsNo,GoodsTypeNo,BrandNo,GoodsCode,GoodsName,ProduceArea,ProduceName,Clolor,Model,Weight,BaseUnit,"
    "BRefPrice,SRefPrice,MemberPrice,NetShopPrice,Memo,Season,YearBy,ColorName,SizeName) Values(:GoodsNo,:GoodsTypeNo,:BrandNo,"
    ":GoodsCode,:GoodsName,:ProduceArea,:ProduceName,:Clolor,:Model,:Weight,:BaseUnit,:BRefPrice,:SRefPrice,:MemberPrice,"
    ":NetShopPrice,:Memo,:Season,:YearBy,:ColorName,:SizeName)");

// Sends goods whose DownLogNo is above the mark. The mark follows that counter, not GoodsNo, so
// goods already sent are sent again once their DownLogNo rises. The modify switch has no effect
// here.
int uploadGoods(Connection &account, WebShopConnection &shop, WebShopReport &report, const WebShopProgress &progress)
{
    const qint64 mark = getMark(shop, QStringLiteral("JBGoods"));
    step(progress, 60);
    // One row per colour of the goods' colour group and size of its size group. The goods have
    // no weight column; the shop's column stays empty.
    const Dataset rows = account.query(
        QStringLiteral("Select a.GoodsTypeNo,a.BrandNo,a.GoodsNo,a.GoodsCode,a.GoodsName,a.ProduceArea,a.ProduceName,a.Clolor,a.Model,"
                       "CAST(NULL AS VARCHAR(20)) AS Weight,a.BaseUnit,a.BRefPrice,a.SRefPrice,a.MemberPrice,a.NetShopPrice,a.Memo,"
                       "a.DownLogNo,a.Season,a.YearBy,c.ColorName,e.SizeName From JBGoods a "
                       "Left Join JBCGroupDetail b On a.CGroupNo=b.CGroupNo Left Join JBColor c On b.ColorNo=c.ColorNo "
                       "Left Join JBSGroupDetail d On a.SGroupNo=d.SGroupNo Left Join JBSize e On d.SizeNo=e.SizeNo "
                       "where a.DownLogNo>? Order by a.DownLogNo, a.GoodsNo, c.ColorName, e.SizeName"),
        {mark});
    step(progress, 70);
    // Nothing has been changed in the shop at this point, so GoodsTemp and the mark stay as they
    // are.
    if (rows.isEmpty())
        return 0;
    // GoodsTemp is emptied first so that P_UploadGoods works on the rows of this run alone.
    shop.exec(QStringLiteral("Delete From GoodsTemp"));
    ExecMySqlBatch(shop, kGoodsTemplate, rows);
    shop.exec(QStringLiteral("call P_UploadGoods()"));
    qint64 highest = mark;
    // The query keeps the variants of one goods item together, so comparing with the previous code
    // lists the item once. Three colours in two sizes make six rows but a single report line.
    QString last;
    for (int r = 0; r < rows.rowCount(); ++r) {
        highest = std::max(highest, rows.value(r, QStringLiteral("DownLogNo")).toLongLong());
        const QString code = rows.value(r, QStringLiteral("GoodsCode")).toString();
        if (code != last)
            report.lines << QStringLiteral("商品 %1 %2").arg(code, rows.value(r, QStringLiteral("GoodsName")).toString());
        last = code;
    }
    setMark(shop, QStringLiteral("JBGoods"), highest);
    // Counts variant rows and not goods: the item with three colours and two sizes adds 6.
    return rows.rowCount();
}

// Takes over goods created in the shop. The mark is the highest B2CGoodsId in JBGoods, so it needs
// no entry in downlog.
int downloadShopGoods(Connection &account, WebShopConnection &shop, WebShopReport &report)
{
    const qint64 mark = services::MaxIntInTable(account, QStringLiteral("JBGoods"), QStringLiteral("B2CGoodsId"));
    // The shop's goods_id travels under the name BaseUnit, and Model is always empty. The names
    // must agree with the placeholders of the insert below.
    const Dataset rows = shop.query(
        QStringLiteral("SELECT a.goods_id As BaseUnit,b.cat_name As GoodsTypeName,e.brand_name As BrandName,goods_sn As GoodsCode,"
                       "goods_name As GoodsName,market_price As SRefPrice,shop_price As NetShopPrice,c.attr_value As ColorName,"
                       "d.attr_name As SizeName,'' As Model FROM ecs_goods a Left Join ecs_category b On a.cat_id=b.cat_id "
                       "Left Join ecs_goods_attr c On a.goods_id=c.goods_id Left Join ecs_attribute d On c.attr_id=d.attr_id "
                       "Left Join ecs_brand e On a.brand_id=e.brand_id where a.goods_id>? Order by a.goods_id"),
        {mark});
    if (rows.isEmpty())
        return 0;
    // The work tables have to exist before the delete and the batch insert touch them.
    db::ensureWebShopWorkTables(account);
    account.exec(QStringLiteral("DELETE FROM CC"));
    ExecSqlServerBatch(account,
                       QStringLiteral("Insert Into CC(GoodsCode,GoodsName,BaseUnit,Model,SRefPrice,ColorName,SizeName,NetShopPrice) "
                                      "Values(:GoodsCode,:GoodsName,:BaseUnit,:Model,:SRefPrice,:ColorName,:SizeName,:NetShopPrice)"),
                       rows);
    // Counted before the procedure runs, so that the result is the number of goods it added above
    // the mark: 0 before and 4 after gives 4.
    const Dataset before = account.query(QStringLiteral("SELECT GoodsCode FROM JBGoods WHERE B2CGoodsId>?"), {mark});
    account.exec(QStringLiteral("Exec P_B2CAutoCreateGoods"));
    const Dataset taken = account.query(QStringLiteral("SELECT GoodsNo, GoodsCode FROM JBGoods WHERE B2CGoodsId>? ORDER BY B2CGoodsId"), {mark});
    for (int r = 0; r < taken.rowCount(); ++r)
        report.lines << QStringLiteral("网店商品 %1 → %2").arg(taken.value(r, QStringLiteral("GoodsCode")).toString(),
                                                           taken.value(r, QStringLiteral("GoodsNo")).toString());
    return taken.rowCount() - before.rowCount();
}

// Both transactions, or neither: a shop transaction that cannot start takes the account one back.
void beginBoth(Connection &account, WebShopConnection &shop)
{
    account.begin();
    try {
        shop.begin();
    } catch (...) {
        account.rollback();
        throw;
    }
}

} // namespace

// The lock is created on first use and is the same for every caller in the process. QMutex is not
// recursive by default, so code holding it must not call UploadWebShopGoods or
// DownloadWebShopOrders.
QMutex &webShopRunLock()
{
    static QMutex lock;
    return lock;
}

// Any text other than "1", including a missing entry that reads as empty, leaves the switch off.
WebShopSwitches ReadWebShopSwitches(const QString &iniPath)
{
    const IniFile ini(iniPath);
    WebShopSwitches s;
    s.modify = ini.ReadString(b2cini::Section, b2cini::Modify) == QLatin1String("1");
    s.goodsToSoft = ini.ReadString(b2cini::Section, b2cini::GoodsToSoft) == QLatin1String("1");
    return s;
}

// Runs one complete goods transfer and throws on failure, after rolling both databases back. Work
// tables, new records and marks are written inside the two transactions, so a failed run is
// repeated from the old marks.
WebShopReport UploadWebShopGoods(Connection &account, WebShopConnection &shop, const WebShopSwitches &switches,
                                 const WebShopProgress &progress)
{
    // Taken before the transactions begin, so a waiting run holds no database locks, and kept
    // until the function returns.
    QMutexLocker lock(&webShopRunLock());
    WebShopReport report;
    beginBoth(account, shop);
    try {
        step(progress, 10);
        // Categories and brands go first because the goods refer to them by GoodsTypeNo and
        // BrandNo.
        report.categories = uploadCategories(account, shop, switches.modify, report);
        step(progress, 30);
        report.brands = uploadBrands(account, shop, switches.modify, report);
        step(progress, 50);
        report.goodsRows = uploadGoods(account, shop, report, progress);
        step(progress, 95);
        if (switches.goodsToSoft)
            report.shopGoods = downloadShopGoods(account, shop, report);
        step(progress, 100);
        // The account is committed while the shop's transaction is still open, so an error raised
        // here can still undo the shop's side.
        account.commit();
    } catch (...) {
        account.rollback();
        shop.rollback();
        throw;
    }
    shop.commit();
    return report;
}

namespace {

const QString kUsersTemplate = QStringLiteral(
    "Insert Into JBclient(ClientNo,ClientCode,ClientName,EMail,TelePhone,MobilePhone,B2CUserId,B2CUserPSW) "
    "Values(:ClientNo,:ClientCode,:ClientName,:EMail,:TelePhone,:MobilePhone,:B2CUserId,:B2CUserPSW)");
// Orders and deliveries share the table B2CTempOrder but fill different columns. For an order,
// order_id holds the order's own identifier.
const QString kOrdersTemplate = QStringLiteral(
    "Insert Into B2CTempOrder(ORderNo,SerialNo,ClientNo,order_status,shipping_status,pay_status,consignee,address,tel,mobile,"
    "goods_amount,shipping_fee,money_paid,add_time,confirm_time,pay_time,shipping_time,goods_sn,goods_name,goods_id,order_id,"
    "goods_number,market_price,goods_price,goods_attr,send_number,ColorName,SizeName) Values(:ORderNo,:SerialNo,:ClientNo,"
    ":order_status,:shipping_status,:pay_status,:consignee,:address,:tel,:mobile,:goods_amount,:shipping_fee,:money_paid,"
    ":add_time,:confirm_time,:pay_time,:shipping_time,:goods_sn,:goods_name,:goods_id,:order_id,:goods_number,:market_price,"
    ":goods_price,:goods_attr,:send_number,:ColorName,:SizeName)");
// Here order_id holds the shop's delivery_id and ORderNo its delivery number, while order_sn names
// the order that was delivered.
const QString kDeliveriesTemplate = QStringLiteral(
    "Insert Into B2CTempOrder(ORderNo,SerialNo,ClientNo,consignee,address,tel,mobile,add_time,goods_sn,goods_id,order_id,"
    "send_number,order_sn,invoice_no,shipping_fee,shipping_name,action_user) Values(:ORderNo,:SerialNo,:ClientNo,:consignee,"
    ":address,:tel,:mobile,:add_time,:goods_sn,:goods_id,:order_id,:send_number,:order_sn,:invoice_no,:shipping_fee,"
    ":shipping_name,:action_user)");

// The statement must take one parameter, the mark, and select the back-office number first and the
// shop's identifier second, since the columns are read by position. An order with shop id 1052 is
// listed as 1052 followed by an arrow and its OrderNo.
void listTaken(Connection &account, WebShopReport &report, const QString &caption, const QString &sql, qint64 mark)
{
    const Dataset rows = account.query(sql, {mark});
    for (int r = 0; r < rows.rowCount(); ++r)
        report.lines << QStringLiteral("%1 %2 → %3").arg(caption, rows.value(r, 1).toString(), rows.value(r, 0).toString());
}

} // namespace

// Brings members, orders and deliveries down in one account transaction. No transaction is opened
// on the shop, and only the account is rolled back on failure. Members come first, so that their
// clients exist before documents are made for them.
WebShopReport DownloadWebShopOrders(Connection &account, WebShopConnection &shop, const QString &organCode,
                                    const WebShopProgress &progress)
{
    QMutexLocker lock(&webShopRunLock());
    WebShopReport report;
    account.begin();
    try {
        db::ensureWebShopWorkTables(account);
        // Members not yet linked to a client.
        const qint64 userMark = services::MaxIntInTable(account, QStringLiteral("JBClient"), QStringLiteral("B2CUserId"));
        step(progress, 10);
        // A member must be above the mark and have no ClientNo in the shop. ClientNo is selected
        // as an empty text because the placeholder needs a column of that name.
        const Dataset users = shop.query(
            QStringLiteral("SELECT '' AS ClientNo,user_id As B2CUserId,user_name As ClientCode,email As ClientName,password As B2CUserPSW,"
                           "email As EMail,home_phone As TelePhone,mobile_phone As MobilePhone FROM ecs_users "
                           "Where IFNull(ClientNo,'')='' and user_id>? Order by user_id"),
            {userMark});
        step(progress, 20);
        if (!users.isEmpty()) {
            // This batch, unlike the other two, also names the ClientNo column and passes
            // organCode, since the rows arrive without a client number.
            ExecSqlServerBatch(account, kUsersTemplate, users, QStringLiteral("ClientNo"), organCode);
            report.members = users.rowCount();
            // Uses the mark read before the insert, so the list shows just the clients that were
            // added above it.
            listTaken(account, report, QStringLiteral("会员"),
                      QStringLiteral("SELECT ClientNo, ClientCode FROM JBClient WHERE B2CUserId>? ORDER BY B2CUserId"), userMark);
        }
        step(progress, 40);

        // An order is offered once it is paid, and an older order can be paid after a newer one
        // was taken: the largest identifier held is no mark. Every paid order is asked for, and
        // those the account set holds already are dropped before the documents are made.
        const Dataset orders = shop.query(QStringLiteral("call P_SelectORder(0)"));
        step(progress, 50);
        if (!orders.isEmpty()) {
            // The work table may still hold rows of an earlier run, which the procedure would
            // otherwise process again.
            account.exec(QStringLiteral("DELETE FROM B2CTempOrder"));
            ExecSqlServerBatch(account, kOrdersTemplate, orders);
            // Has to run between the batch and P_B2CDownOrder: the shop offers every paid order
            // each time, and without this step an order taken earlier would reach the procedure
            // again.
            account.exec(QStringLiteral("DELETE FROM B2CTempOrder WHERE EXISTS (SELECT 1 FROM B2COrder o WHERE o.B2COrderId=B2CTempOrder.order_id)"));
            account.exec(QStringLiteral("Exec P_B2CDownOrder"));
            const int before = int(report.lines.size());
            // There is no mark for orders, so 0 is passed and the work table does the limiting.
            // After the delete above it holds only order ids that were not in B2COrder before, and
            // the list relies on the procedure leaving those rows in place.
            listTaken(account, report, QStringLiteral("订单"),
                      QStringLiteral("SELECT OrderNo, B2COrderId FROM B2COrder WHERE B2COrderId IN (SELECT order_id FROM B2CTempOrder) "
                                     "AND B2COrderId>? ORDER BY B2COrderId"),
                      0);
            // Counts report lines and so documents, not item rows: two orders of three items each
            // fill six work rows but count as 2.
            report.orders = int(report.lines.size()) - before;
        }
        step(progress, 70);

        // Deliveries can use a mark, the highest B2CDeliveryid already held, where orders cannot.
        const qint64 deliveryMark = services::MaxIntInTable(account, QStringLiteral("B2CCKXSCheck"), QStringLiteral("B2CDeliveryid"));
        // Gives one row for each delivered item, with the header fields repeated. The aliases
        // match the placeholders of kDeliveriesTemplate, and the delivery time is converted from
        // Unix seconds to a date.
        const Dataset deliveries = shop.query(
            QStringLiteral("Select b.delivery_sn As ORderNo,rec_id As SerialNo,b.user_id As ClientNo,b.consignee,b.address,b.tel,b.mobile,"
                           "FROM_UNIXTIME(b.add_time) As add_time,goods_sn,goods_id,a.delivery_id As order_id,send_number,b.order_sn,"
                           "b.invoice_no,shipping_fee,b.shipping_name,b.action_user From ecs_delivery_goods a "
                           "Left Join ecs_delivery_order b on a.delivery_id=b.delivery_id Where a.delivery_id>? "
                           "Order by a.delivery_id, rec_id"),
            {deliveryMark});
        step(progress, 80);
        if (!deliveries.isEmpty()) {
            // The order rows from the step above are still in this table and must be gone before
            // delivery rows go in, because order_id means something else for each.
            account.exec(QStringLiteral("DELETE FROM B2CTempOrder"));
            ExecSqlServerBatch(account, kDeliveriesTemplate, deliveries);
            account.exec(QStringLiteral("Exec P_B2CDownCKXS"));
            const int before = int(report.lines.size());
            listTaken(account, report, QStringLiteral("发货单"),
                      QStringLiteral("SELECT OrderNo, B2CDeliveryid FROM B2CCKXSCheck WHERE B2CDeliveryid>? ORDER BY B2CDeliveryid"),
                      deliveryMark);
            report.deliveries = int(report.lines.size()) - before;
        }
        step(progress, 100);
        account.commit();
    } catch (...) {
        account.rollback();
        throw;
    }
    return report;
}

namespace {

// An open connection is used as it is. Otherwise the database name saved by the settings dialog is
// used, and a missing name or a failed connection is thrown as UserError, whose text runAndLog
// puts into the message.
void openShopWhenClosed(Connection &account, WebShopConnection &shop)
{
    if (shop.isOpen())
        return;
    const QString database = account.scalar(QStringLiteral("SELECT B2CDBName FROM B2CSysSet LIMIT 1")).toString();
    if (database.isEmpty())
        throw UserError(QStringLiteral("请先设置B2C网店商城参数！"));
    if (!ConnectB2CMySql(shop, database))
        throw UserError(QStringLiteral("连接B2C商城失败！"));
}

// Turns a transfer that throws into a result with a message. Connecting happens inside the try, so
// a missing setting or an unreachable shop is reported in the same way as a failed transfer.
template <class Run>
WebShopRunResult runAndLog(Connection &account, WebShopConnection &shop, const QString &iniPath, const QString &timeKey,
                           const QString &success, const QString &failure, Run run)
{
    WebShopRunResult r;
    try {
        openShopWhenClosed(account, shop);
        // The report is assigned only when run returns, so the lines collected by a failed run are
        // lost with its exception. The time below is likewise written only after success, which
        // leaves the ini file showing the last good run.
        r.report = run();
        IniFile(iniPath).WriteString(b2cini::Section, timeKey,
                                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        r.ok = true;
        r.message = success;
    } catch (const UserError &e) {
        // UserError has its own handler ahead of the general one so that its QString text is used
        // directly, without the conversion from the local 8-bit encoding that what() needs.
        r.message = failure + e.text();
    } catch (const std::exception &e) {
        r.message = failure + QString::fromLocal8Bit(e.what());
    }
    return r;
}

} // namespace

// Callers need no open shop connection and no try block for ordinary errors; they read the outcome
// from the result.
WebShopRunResult RunB2CGoodsUpload(Connection &account, WebShopConnection &shop, const QString &iniPath,
                                   const WebShopProgress &progress)
{
    return runAndLog(account, shop, iniPath, b2cini::GoodsDowntime, QStringLiteral("同步商品资料成功！"),
                     QStringLiteral("同步商品资料失败！失败原因:"),
                     [&] { return UploadWebShopGoods(account, shop, ReadWebShopSwitches(iniPath), progress); });
}

// The counterpart for orders, with its own time entry in the ini file. It reads no switches,
// because the download has no optional parts.
WebShopRunResult RunB2COrderDownload(Connection &account, WebShopConnection &shop, const QString &iniPath,
                                     const QString &organCode, const WebShopProgress &progress)
{
    return runAndLog(account, shop, iniPath, b2cini::OrderDowntime, QStringLiteral("下载订单成功！"),
                     QStringLiteral("下载订单失败！失败原因:"),
                     [&] { return DownloadWebShopOrders(account, shop, organCode, progress); });
}

} // namespace tavro::links
