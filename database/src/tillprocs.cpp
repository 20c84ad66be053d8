#include "tavro/database/till.h"

#include "tavro/database/stock.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqltext.h"

namespace tavro::db {

namespace {

const QString kGoodsColumns = QStringLiteral(
    "g.GoodsNo, g.GoodsCode, g.GoodsName, g.ProduceArea, g.Model, g.BaseUnit, g.MinSPrice, g.SRefPrice, g.CostPrice, "
    "g.MemberPrice, g.DiscountFlag, 1 AS UnitRate, g.CGroupNo, g.SGroupNo, g.CSOptions");

// Goods rows by a whole-goods search: colour and size carry the goods' own colour column until
// the till fixes them.
QString goodsHead(const QString &returnType)
{
    return QStringLiteral("'%1' AS ReturnType, g.Clolor AS ColorNo, g.Clolor AS ColorName, g.Clolor AS SizeNo, "
                          "g.Clolor AS SizeName, g.BarCode, ")
               .arg(returnType)
           + kGoodsColumns;
}

// P_QTSelectGoods (@Goods, @SelectType): the goods rows of the text for a connected till, read
// with the organisation's scanner and pinyin settings.
void selectGoods(Connection &conn, ProcedureCall &call)
{
    TillGoodsSearch how;
    const Dataset organ = conn.query(QStringLiteral("SELECT FirstLen, LastLen, PinyinFlag FROM JBOrgan LIMIT 1"));
    if (!organ.isEmpty()) {
        how.firstLen = organ.toInt(QStringLiteral("FirstLen"));
        how.lastLen = organ.toInt(QStringLiteral("LastLen"));
        how.pinyin = organ.toInt(QStringLiteral("PinyinFlag")) == 1;
    }
    call.rows = std::make_shared<Dataset>(selectTillGoods(conn, call.argText(0), how));
}

// The stock lines of a till's sale: every line but the rebate pseudo goods, which no store holds.
// A table of the connection, filled afresh for each posting.
const QString kSaleStock = QStringLiteral("TmpQTSaleStock");

// P_QTDaySale_Total (@CheckMan, @OrderNo; out @ReturnMsg, @ReturnQty, @GoodsName): posts a
// stored till sale out of its store (return lines back in) at once. Refused (nothing written,
// @ReturnMsg 1 naming the goods) when stock would turn negative and the account set does not
// allow it. The sale's StockFlag marks its stock as posted: the retail day close books only its
// money, and a second call for it changes nothing.
void daySaleTotal(Connection &conn, ProcedureCall &call)
{
    const QString orderNo = call.argText(1);
    call.outputs = {0, 0.0, QString()};
    const Dataset head = conn.query(QStringLiteral("SELECT StoreNo, COALESCE(StockFlag,0) AS StockFlag FROM QTSaleOrder WHERE OrderNo=?"),
                                    Params{orderNo});
    if (head.isEmpty() || head.toInt(QStringLiteral("StockFlag")) == 1)
        return;
    bool negativeAllowed = false;
    if (!conn.currentDatabase().isEmpty()) {
        const Dataset account = conn.query(QStringLiteral("SELECT MinusStorage FROM msdb.AccountInfo WHERE LOWER(DBName)=?"),
                                           Params{conn.currentDatabase().toLower()});
        negativeAllowed = !account.isEmpty() && account.toInt(QStringLiteral("MinusStorage")) == 1;
    }
    conn.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (OrderNo VARCHAR(30), SerialNo INTEGER, GoodsNo VARCHAR(20), "
                             "ColorNo VARCHAR(20), SizeNo VARCHAR(20), Quantity DOUBLE PRECISION)")
                  .arg(kSaleStock));
    conn.exec(QStringLiteral("DELETE FROM %1").arg(kSaleStock));
    conn.exec(QStringLiteral("INSERT INTO %1 (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity) "
                             "SELECT d.OrderNo, d.SerialNo, d.GoodsNo, COALESCE(d.ColorNo,'001'), COALESCE(d.SizeNo,'001'), d.Quantity "
                             "FROM QTSaleOrderDetail d JOIN JBGoods g ON g.GoodsNo=d.GoodsNo "
                             "WHERE d.OrderNo=? AND COALESCE(g.GoodsCode,'')<>'ZS001' AND COALESCE(d.Quantity,0)<>0")
                  .arg(kSaleStock),
              Params{orderNo});
    StockPosting p;
    p.lines = kSaleStock;
    p.cs = kSaleStock;   // one colour and size per line: each line is its own cell
    p.orderNo = orderNo;
    p.storeNo = head.text(QStringLiteral("StoreNo"));
    p.sign = -1;
    p.refuseNegative = !negativeAllowed;
    const StockRefusal r = postStock(conn, p);
    if (r.refused) {
        call.outputs = {1, r.stock, r.goodsName};
        return;
    }
    conn.exec(QStringLiteral("UPDATE QTSaleOrder SET StockFlag=1 WHERE OrderNo=?"), Params{orderNo});
}

} // namespace

Dataset selectTillGoods(Connection &conn, const QString &text, const TillGoodsSearch &how)
{
    const QString active = QStringLiteral(" AND COALESCE(g.StopFlag,0)=0");
    const int first = qMax(0, how.firstLen), last = qMax(0, how.lastLen);
    const QString trimmed = text.size() > first + last ? text.mid(first, text.size() - first - last) : QString();
    // The text is searched as typed (% and _ too), and an over-long one is refused before any search.
    const QString pattern = QLatin1Char('%') + sql::escapeLike(text) + QLatin1Char('%');
    // The exact searches in one statement, one round trip to the server: every search's rows
    // with its rank, and only those of the best rank that found any.
    QStringList branches;
    Params params;
    if (!trimmed.isEmpty()) {
        branches << QStringLiteral("SELECT 1 AS SearchRank, '主条码' AS ReturnType, b.ColorNo, c.ColorName, b.SizeNo, s.SizeName, b.BarCode, ")
                        + kGoodsColumns
                        + QStringLiteral(" FROM JBClothBarCode b JOIN JBGoods g ON g.GoodsNo=b.GoodsNo "
                                         "LEFT JOIN JBColor c ON c.ColorNo=b.ColorNo LEFT JOIN JBSize s ON s.SizeNo=b.SizeNo "
                                         "WHERE b.BarCode=?")
                        + active;
        params << trimmed;
    }
    const struct {
        int rank;
        const char *type = nullptr;
        const char *where = nullptr;
    } exact[] = {{2, "条码", "g.BarCode=?"}, {3, "代码", "g.GoodsCode=?"}, {4, "名称", "g.GoodsName=?"}};
    for (const auto &e : exact) {
        branches << QStringLiteral("SELECT %1 AS SearchRank, ").arg(e.rank) + goodsHead(QString::fromUtf8(e.type))
                        + QStringLiteral(" FROM JBGoods g WHERE ") + QLatin1String(e.where) + active;
        params << text;
    }
    Dataset found = conn.query(branches.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY SearchRank, GoodsCode"), params);
    if (!found.isEmpty()) {
        const int best = found.value(0, QStringLiteral("SearchRank")).toInt();
        for (int r = found.rowCount() - 1; r > 0; --r) {
            if (found.value(r, QStringLiteral("SearchRank")).toInt() != best) {
                found.moveTo(r);
                found.deleteRow();
            }
        }
        found.mergeChanges();
        found.first();
        return found;
    }
    QString where = QStringLiteral("(g.BarCode LIKE ? ESCAPE '\\' OR g.GoodsCode LIKE ? ESCAPE '\\' OR g.GoodsName LIKE ? ESCAPE '\\'");
    Params like{pattern, pattern, pattern};
    if (how.pinyin) {
        where += QStringLiteral(" OR g.PinyinCode LIKE ? ESCAPE '\\'");
        like << pattern;
    }
    where += QLatin1Char(')');
    return conn.query(QStringLiteral("SELECT ") + goodsHead(QStringLiteral("模糊")) + QStringLiteral(" FROM JBGoods g WHERE ") + where + active
                          + QStringLiteral(" ORDER BY g.GoodsCode"),
                      like);
}

Dataset selectPromotionGoods(Connection &conn, const QString &cxOrderNo)
{
    return conn.query(QStringLiteral("SELECT '代码' AS ReturnType, a.OrderNo AS ORderNo, g.Clolor AS ColorNo, g.Clolor AS ColorName, "
                                     "g.Clolor AS SizeNo, g.Clolor AS SizeName, g.BarCode, ")
                          + kGoodsColumns
                          + QStringLiteral(" FROM QTCXOrderDetail a JOIN JBGoods g ON g.GoodsNo=a.GoodsNo WHERE a.OrderNo=? ORDER BY a.SerialNo"),
                      Params{cxOrderNo});
}

void registerTillProcedures()
{
    procedures::add(QStringLiteral("P_QTSelectGoods"), selectGoods);
    procedures::add(QStringLiteral("P_QTDaySale_Total"), daySaleTotal);
}

} // namespace tavro::db
