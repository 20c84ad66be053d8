/*
 * Takes web shop orders, deliveries and goods from temporary work tables into the account set. The
 * rows must be in B2CTempOrder or CC before a procedure runs, on the same connection. For
 * documents, mapLines resolves the new lines into B2CLineMap, the procedure inserts the headers,
 * and insertLines adds lines and totals; deliveries then post their stock. Orders are best taken
 * over before their deliveries, which look up missing colours, sizes and prices in them.
 */
#include "tavro/database/webshop.h"

#include "tavro/database/money.h"
#include "tavro/database/stock.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/usererror.h"

namespace tavro::db {

// Temporary tables belong to their connection, and a repeated call keeps the tables along with the
// rows in them. B2CTempOrder serves both kinds of document: orders take their quantity from
// goods_number, deliveries from send_number, with order_sn naming the order delivered. In CC,
// BaseUnit carries the shop's goods id, which autoCreateGoods stores as B2CGoodsId.
void ensureWebShopWorkTables(Connection &conn)
{
    conn.execSchema(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS B2CTempOrder (ORderNo VARCHAR(30), SerialNo INTEGER, ClientNo INTEGER, "
        "order_status INTEGER, shipping_status INTEGER, pay_status INTEGER, consignee VARCHAR(100), address VARCHAR(250), "
        "tel VARCHAR(60), mobile VARCHAR(60), goods_amount {DOUBLE}, shipping_fee {DOUBLE}, money_paid {DOUBLE}, "
        "add_time {DATETIME}, confirm_time {DATETIME}, pay_time {DATETIME}, shipping_time {DATETIME}, goods_sn VARCHAR(60), "
        "goods_name VARCHAR(120), goods_id INTEGER, order_id INTEGER, goods_number {DOUBLE}, market_price {DOUBLE}, "
        "goods_price {DOUBLE}, goods_attr VARCHAR(250), send_number {DOUBLE}, ColorName VARCHAR(50), SizeName VARCHAR(50), "
        "order_sn VARCHAR(30), invoice_no VARCHAR(60), shipping_name VARCHAR(100), action_user VARCHAR(50))"));
    conn.execSchema(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS CC (GoodsCode VARCHAR(50), GoodsName VARCHAR(100), BaseUnit INTEGER, "
        "Model VARCHAR(50), SRefPrice {DOUBLE}, ColorName VARCHAR(50), SizeName VARCHAR(50), NetShopPrice {DOUBLE})"));
}

namespace {

// A delivery line names no colour or size: the goods' one colour x size cell in the shop order it
// delivers (order_sn), when that order holds the goods in a single cell; unresolved otherwise.
QString orderCell(const QString &column)
{
    // The aliases t and g come from the query in mapLines that this text is placed into. MIN
    // equals MAX only when all cells agree, and both dimensions are tested whichever column is
    // asked for: an order with red/M and red/L gives null even for the colour. Without matching
    // order rows the comparison is null, and so is the result.
    return QStringLiteral("SELECT CASE WHEN MIN(cs.ColorNo)=MAX(cs.ColorNo) AND MIN(cs.SizeNo)=MAX(cs.SizeNo) THEN MIN(cs.%1) END "
                          "FROM B2COrderDetail od JOIN B2COrderDetailCS cs ON cs.OrderNo=od.OrderNo AND cs.SerialNo=od.SerialNo "
                          "WHERE od.OrderNo=t.order_sn AND od.GoodsNo=g.GoodsNo")
        .arg(column);
}

// Lines of the work table not yet taken over, with the account set's goods, colour and size
// resolved: by goods code, and by name within the goods' own colour and size groups (the
// generic colour and size for goods kept without them). Unresolved keys stay null.
void mapLines(Connection &conn, const QString &takenTest)
{
    // The map outlives the call on its connection, so it is rebuilt each time; otherwise lines of
    // an earlier run would be inserted again. takenTest is a subquery on t that finds a document
    // already taken over.
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS B2CLineMap"));
    // Take a line without a colour: goods in group '001' get colour '001', other goods get the
    // single cell found by orderCell. A line with a colour has to find that name within the goods'
    // own group, and MIN settles on one number if the name occurs twice. Sizes follow the same
    // path. The left join keeps lines whose goods code is unknown, so that the check below can
    // report them.
    conn.exec(QStringLiteral(
                  "CREATE TEMP TABLE B2CLineMap AS SELECT t.order_id AS ShopId, t.ORderNo AS OrderNo, t.SerialNo AS SerialNo, "
                  "t.goods_sn AS GoodsCode, g.GoodsNo AS GoodsNo, t.ColorName AS ColorName, t.SizeName AS SizeName, "
                  "CASE WHEN g.GoodsNo IS NULL THEN NULL "
                  "WHEN COALESCE(t.ColorName,'')='' AND g.CGroupNo='001' THEN '001' "
                  "WHEN COALESCE(t.ColorName,'')='' THEN (%2) "
                  "ELSE (SELECT MIN(c.ColorNo) FROM JBCGroupDetail d JOIN JBColor c ON c.ColorNo=d.ColorNo "
                  "      WHERE d.CGroupNo=g.CGroupNo AND c.ColorName=t.ColorName) END AS ColorNo, "
                  "CASE WHEN g.GoodsNo IS NULL THEN NULL "
                  "WHEN COALESCE(t.SizeName,'')='' AND g.SGroupNo='001' THEN '001' "
                  "WHEN COALESCE(t.SizeName,'')='' THEN (%3) "
                  "ELSE (SELECT MIN(s.SizeNo) FROM JBSGroupDetail d JOIN JBSize s ON s.SizeNo=d.SizeNo "
                  "      WHERE d.SGroupNo=g.SGroupNo AND s.SizeName=t.SizeName) END AS SizeNo, "
                  "g.CostPrice AS CostPrice, g.NetShopPrice AS NetShopPrice "
                  "FROM B2CTempOrder t LEFT JOIN JBGoods g ON g.GoodsCode=t.goods_sn WHERE NOT EXISTS (%1)")
                  .arg(takenTest, orderCell(QStringLiteral("ColorNo")), orderCell(QStringLiteral("SizeNo"))));
    // One unresolved line stops the whole run, before the callers have written any document. The
    // goods are tested first because unknown goods leave colour and size null too, and the message
    // would otherwise blame the colour.
    const Dataset bad = conn.query(QStringLiteral(
        "SELECT OrderNo, GoodsCode, GoodsNo, ColorName, SizeName, ColorNo FROM B2CLineMap "
        "WHERE GoodsNo IS NULL OR ColorNo IS NULL OR SizeNo IS NULL ORDER BY ShopId, SerialNo LIMIT 1"));
    if (bad.isEmpty())
        return;
    const QString order = bad.text(QStringLiteral("OrderNo"));
    const QString code = bad.text(QStringLiteral("GoodsCode"));
    if (bad.isNull(QStringLiteral("GoodsNo")))
        throw UserError(QStringLiteral("网店单据 %1 的商品 %2 在软件中不存在，请先同步商品资料！").arg(order, code));
    if (bad.isNull(QStringLiteral("ColorNo")))
        throw UserError(QStringLiteral("网店单据 %1 的商品 %2 没有颜色“%3”！").arg(order, code, bad.text(QStringLiteral("ColorName"))));
    throw UserError(QStringLiteral("网店单据 %1 的商品 %2 没有尺码“%3”！").arg(order, code, bad.text(QStringLiteral("SizeName"))));
}

// downCKXS refuses an empty store when it has new deliveries, while downOrder writes the value as
// it is.
QString webShopStore(Connection &conn)
{
    return conn.scalar(QStringLiteral("SELECT StoreNo FROM B2CSysSet LIMIT 1")).toString();
}

// Lines and colour-size rows of the new documents from B2CLineMap; qty is the work table's
// quantity column, price the expression of the line's price.
void insertLines(Connection &conn, const QString &table, const QString &qty, const QString &price, const QString &store)
{
    // The price text may refer to t and m and is put in brackets because it can be a whole
    // expression. For 3 pieces at 20 with a cost price of 12, SaleAmount and Amount become 60 and
    // CKAmount 36. Goods without a cost price count as 0 there, since a null would make the amount
    // null.
    conn.exec(QStringLiteral("INSERT INTO %1Detail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity, Price, SaleAmount, Amount, CKPrice, CKAmount) "
                             "SELECT m.OrderNo, m.SerialNo, m.GoodsNo, ?, t.%2, %3, t.%2*(%3), t.%2*(%3), "
                             "COALESCE(m.CostPrice,0), t.%2*COALESCE(m.CostPrice,0) "
                             "FROM B2CLineMap m JOIN B2CTempOrder t ON t.order_id=m.ShopId AND t.SerialNo=m.SerialNo")
                  .arg(table, qty, price),
              Params{store});
    // Each work line names one colour and one size, so its whole quantity goes into a single cell
    // row under the same SerialNo.
    conn.exec(QStringLiteral("INSERT INTO %1DetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) "
                             "SELECT m.OrderNo, m.SerialNo, m.ColorNo, m.SizeNo, t.%2 "
                             "FROM B2CLineMap m JOIN B2CTempOrder t ON t.order_id=m.ShopId AND t.SerialNo=m.SerialNo")
                  .arg(table, qty));
    // The totals are summed from the lines just stored, and the headers must already exist for the
    // update to reach them, so callers insert those first. Only documents in B2CLineMap are
    // touched. SaleAmount and Amount pass through moneyOnGridSql; CKAmount is the plain sum.
    conn.exec(QStringLiteral("UPDATE %1 SET SaleAmount=(SELECT %2 FROM %1Detail d WHERE d.OrderNo=%1.OrderNo), "
                             "Amount=(SELECT %3 FROM %1Detail d WHERE d.OrderNo=%1.OrderNo), "
                             "CKAmount=(SELECT COALESCE(SUM(d.CKAmount),0) FROM %1Detail d WHERE d.OrderNo=%1.OrderNo), "
                             "RecordCount=(SELECT COUNT(*) FROM %1Detail d WHERE d.OrderNo=%1.OrderNo) "
                             "WHERE OrderNo IN (SELECT OrderNo FROM B2CLineMap)")
                  .arg(table, moneyOnGridSql(QStringLiteral("COALESCE(SUM(d.SaleAmount),0)")), moneyOnGridSql(QStringLiteral("COALESCE(SUM(d.Amount),0)"))));
}

// The client a shop member was taken over as; the shop's walk-in client otherwise.
const QString kClientOf = QStringLiteral(
    "COALESCE((SELECT MIN(c.ClientNo) FROM JBClient c WHERE c.B2CUserId=t.ClientNo AND t.ClientNo<>0),'000')");

// An order already present by its B2COrderId is left out, so a repeated download adds nothing, and
// a status that has changed since in the work table does not reach the stored order.
void downOrder(Connection &conn, ProcedureCall &)
{
    mapLines(conn, QStringLiteral("SELECT 1 FROM B2COrder o WHERE o.B2COrderId=t.order_id"));
    const QString store = webShopStore(conn);
    // The work table repeats the header values on every line of an order; grouping by order_id
    // with MIN reduces them to one row. ClientNo is grouped as well because the client lookup
    // refers to it outside an aggregate. A status outside 0 to 5 is stored as an empty text.
    conn.exec(QStringLiteral(
                  "INSERT INTO B2COrder (OrderNo, OrderDate, ClientNo, StoreNo, B2COrderId, OrderStatus, Consignee, Address, Tel, "
                  "Mobile, ShippingFee, MoneyPaid, Pay_time, Shipping_time, Operator) "
                  "SELECT MIN(t.ORderNo), MIN(t.add_time), %1, ?, t.order_id, "
                  "CASE MIN(t.order_status) WHEN 0 THEN '未确认' WHEN 1 THEN '已确认' WHEN 2 THEN '已取消' WHEN 3 THEN '无效' "
                  "WHEN 4 THEN '退货' WHEN 5 THEN '已分单' ELSE '' END, "
                  "MIN(t.consignee), MIN(t.address), MIN(t.tel), MIN(t.mobile), MIN(t.shipping_fee), MIN(t.money_paid), "
                  "MIN(t.pay_time), MIN(t.shipping_time), '网店' "
                  "FROM B2CTempOrder t WHERE t.order_id IN (SELECT ShopId FROM B2CLineMap) GROUP BY t.order_id, t.ClientNo")
                  .arg(kClientOf),
              Params{store});
    insertLines(conn, QStringLiteral("B2COrder"), QStringLiteral("goods_number"), QStringLiteral("COALESCE(t.goods_price,0)"), store);
}

// Works like downOrder but keyed by B2CDeliveryid, and it also moves stock. A line's price is the
// lowest one the named order has for the goods: with lines at 18 and 20 it is 18. Without such an
// order line NetShopPrice applies, and failing that 0.
void downCKXS(Connection &conn, ProcedureCall &)
{
    mapLines(conn, QStringLiteral("SELECT 1 FROM B2CCKXSCheck o WHERE o.B2CDeliveryid=t.order_id"));
    const QString store = webShopStore(conn);
    // Read before anything is inserted: with no new delivery the procedure ends quietly, even if
    // no store has been chosen. The store is demanded only once there is something to post.
    const Dataset fresh = conn.query(QStringLiteral("SELECT DISTINCT OrderNo FROM B2CLineMap ORDER BY OrderNo"));
    if (fresh.isEmpty())
        return;
    if (store.isEmpty())
        throw UserError(QStringLiteral("请选择网店仓库！"));
    conn.exec(QStringLiteral(
                  "INSERT INTO B2CCKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, B2CDeliveryid, B2COrdeNo, Consignee, Address, Tel, "
                  "Mobile, InvoiceNo, ShippingName, ShippingFee, Shipping_time, Operator) "
                  "SELECT MIN(t.ORderNo), MIN(t.add_time), %1, ?, t.order_id, MIN(t.order_sn), MIN(t.consignee), MIN(t.address), "
                  "MIN(t.tel), MIN(t.mobile), MIN(t.invoice_no), MIN(t.shipping_name), MIN(t.shipping_fee), MIN(t.add_time), "
                  "MIN(t.action_user) "
                  "FROM B2CTempOrder t WHERE t.order_id IN (SELECT ShopId FROM B2CLineMap) GROUP BY t.order_id, t.ClientNo")
                  .arg(kClientOf),
              Params{store});
    // The price the shop sold the line at, from its order when that was taken over.
    insertLines(conn, QStringLiteral("B2CCKXSCheck"), QStringLiteral("send_number"),
                QStringLiteral("COALESCE((SELECT MIN(od.Price) FROM B2COrderDetail od WHERE od.OrderNo=t.order_sn AND od.GoodsNo=m.GoodsNo),"
                               " m.NetShopPrice, 0)"),
                store);
    // What the shop delivered leaves the shop's store.
    for (int i = 0; i < fresh.rowCount(); ++i) {
        // Posting follows insertLines because it is pointed at the detail tables filled there.
        // Each new document is posted once: the list is distinct, and mapLines has left out
        // deliveries taken over earlier.
        StockPosting p;
        p.lines = QStringLiteral("B2CCKXSCheckDetail");
        p.cs = QStringLiteral("B2CCKXSCheckDetailCS");
        p.orderNo = fresh.value(i, QStringLiteral("OrderNo")).toString();
        p.storeNo = store;
        p.sign = -1;
        postStock(conn, p);
    }
}

// The steps build on each other: the update serves codes that already exist, the insert adds the
// remaining ones, and the barcode step reads the rows just added. A new item with shop id 57 gets
// GoodsNo 'B2C57' and its goods code as barcode. Rows of CC sharing a code become one item with
// the highest id, and rows without a code are skipped. Groups '001' let mapLines resolve later
// lines that name no colour or size.
void autoCreateGoods(Connection &conn, ProcedureCall &)
{
    // Goods the account set already has (uploaded from here) only learn their shop identifier.
    conn.exec(QStringLiteral("UPDATE JBGoods SET B2CGoodsId=(SELECT MAX(CC.BaseUnit) FROM CC WHERE CC.GoodsCode=JBGoods.GoodsCode) "
                             "WHERE EXISTS (SELECT 1 FROM CC WHERE CC.GoodsCode=JBGoods.GoodsCode)"));
    // Goods made inside the shop become goods kept without colours and sizes, keyed by the shop's id.
    conn.exec(QStringLiteral(
        "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, Model, SRefPrice, NetShopPrice, B2CGoodsId, StopFlag, "
        "NewFlag, DownLogNo, CSOptions, BarcodeType, CGroupNo, SGroupNo) "
        "SELECT 'B2C' || CAST(MAX(CC.BaseUnit) AS VARCHAR(12)), CC.GoodsCode, MIN(CC.GoodsName), CC.GoodsCode, MIN(CC.Model), "
        "MIN(CC.SRefPrice), MIN(CC.NetShopPrice), MAX(CC.BaseUnit), 0, 1, 0, 0, 1, '001', '001' FROM CC "
        "WHERE NOT EXISTS (SELECT 1 FROM JBGoods g WHERE g.GoodsCode=CC.GoodsCode) AND COALESCE(CC.GoodsCode,'')<>'' "
        "GROUP BY CC.GoodsCode"));
    // Goods that have any barcode row are passed over, so a second run adds none. The prefix test
    // keeps this to goods numbered in the manner of the insert above, even if an earlier run
    // created them.
    conn.exec(QStringLiteral(
        "INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) SELECT g.GoodsNo, "
        "F_ComposeSkuBarcode(g.BarCode, g.GoodsCode, c.ColorCode, s.SizeCode, g.CSOptions, g.BarcodeType), c.ColorNo, s.SizeNo "
        "FROM JBGoods g JOIN JBColor c ON c.ColorNo='001' JOIN JBSize s ON s.SizeNo='001' "
        "WHERE g.GoodsNo LIKE 'B2C%' AND EXISTS (SELECT 1 FROM CC WHERE CC.GoodsCode=g.GoodsCode) "
        "AND NOT EXISTS (SELECT 1 FROM JBClothBarCode b WHERE b.GoodsNo=g.GoodsNo)"));
}

} // namespace

// The procedures are looked up by these names, so renaming one breaks its callers. They ignore
// their call arguments and take all input from the work tables.
void registerWebShopProcedures()
{
    procedures::add(QStringLiteral("P_B2CDownOrder"), downOrder);
    procedures::add(QStringLiteral("P_B2CDownCKXS"), downCKXS);
    procedures::add(QStringLiteral("P_B2CAutoCreateGoods"), autoCreateGoods);
}

} // namespace tavro::db
