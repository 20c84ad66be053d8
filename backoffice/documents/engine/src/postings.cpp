/*
 * Writes to the database what approving, reversing, generating or deleting a document brings with
 * it: stamps, stock, balances, payments, copied documents and the quantities counted on source
 * orders. The public functions mostly choose tables, columns and a sign, and hand them to a few
 * helpers that build the SQL. The functions share no state but the Session and the rows
 * themselves, so call order matters: a generated header has to exist before its lines are
 * inserted, because the lines then write its totals. Several checks run after the change they
 * judge, so a refusal relies on the whole action being rolled back.
 */
#include "tavro/documents/postings.h"

#include "kinds/kindsupport.h"
#include "tavro/database/quantity.h"
#include "tavro/database/money.h"
#include "tavro/database/stock.h"
#include "tavro/documents/linecalc.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/services/lineunitsql.h"
#include "tavro/platform/numbertext.h"

#include <optional>

namespace tavro::documents {

namespace {

using kinds::refuse;

// A placeholder can stand for a value but not for a table or column name, so names are spliced
// into the statement text and pass through this check first.
const QString &ident(const QString &name)
{
    return sql::requireIdentifier(name);
}

// The sign is SQL text, meant to be spliced in front of an amount as a factor, as in "-1*x.N".
QString sgn(bool positive)
{
    return positive ? QStringLiteral("1") : QStringLiteral("-1");
}

// "d.<field>" when the source table has the column, else NULL (a source kind without it).
QString col(Connection &conn, const QString &table, const QString &field, const QString &alias = QStringLiteral("d"))
{
    // The fallback is the word NULL as SQL text, so one SELECT list fits source tables with
    // different columns. insertWarehouseLines also compares the result with that word to learn
    // whether a column exists.
    return conn.columnNames(table).contains(field, Qt::CaseInsensitive) ? alias + QLatin1Char('.') + field : QStringLiteral("NULL");
}

// The time part of the format is literal zeros, so a server time of 14:20 gives the same text as
// one of 09:00 on that day.
QString serverDate(const Session &s)
{
    return s.serverTime().date().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

// A date column of a generated document: the server date, bound where the column's type decides
// (a cast in the copying statement would turn the text into a number on the embedded engine).
void setDateColumn(const Session &s, const QString &table, const QString &column, const QString &orderNo)
{
    s.db().exec(QStringLiteral("UPDATE %1 SET %2=:day WHERE OrderNo=:no").arg(ident(table), ident(column)),
                NamedParams{{QStringLiteral("day"), serverDate(s)}, {QStringLiteral("no"), orderNo}});
}

// Copies one source header into a warehouse document in a single INSERT ... SELECT. The new row
// starts out approved, with CheckFlag 1 and the session's user as CheckMan, nothing paid yet, and
// BillOrderNo pointing back to the source. If srcNo matches no row, nothing is inserted and no
// error is raised here.
void insertWarehouseHeader(const Session &s, const QString &target, const QString &partner, const QString &goodsAmount,
                           const QString &src, const QString &srcNo, const QString &newNo, const QString &memo, int inOutType)
{
    Connection &c = s.db();
    // Called for the check alone: src itself is what goes into the statement below.
    ident(src);
    // The first arg() call fills %1 to %9 and the second goes on from %10 to %16, so a new column
    // means renumbering both lists. CollateType becomes 1 for a source with SettleTypeFlag 3 and 0
    // for other values; a source without that column compares NULL=3, which is not true, and so
    // also gives 0. FindCollatedSource tests for that 1.
    c.exec(QStringLiteral("INSERT INTO %1 (OrderNo, OrderDate, %2, StoreNo, InOutTypeNo, BillOrderNo, DepartmentNo, EmployeeNo, Operator, "
                          "PayAmount, Amount, CKAmount, PatchAmount, CheckFlag, CheckDate, CheckMan, RePayType, RecordCount, Memo, "
                          "RedFlag, RedDate, RedMan, CollateType) "
                          "SELECT :new, d.OrderDate, %3, %4, %5, d.OrderNo, %6, %7, %8, 0, d.Amount, %9, 0, 1, NULL, :man, "
                          "%10, %11, :memo, %12, %13, %14, CASE WHEN %15=3 THEN 1 ELSE 0 END FROM %16 d WHERE d.OrderNo=:src")
               .arg(target, partner, col(c, src, partner), col(c, src, QStringLiteral("StoreNo")), QString::number(inOutType),
                    col(c, src, QStringLiteral("DepartmentNo")), col(c, src, QStringLiteral("EmployeeNo")), col(c, src, QStringLiteral("Operator")),
                    col(c, src, goodsAmount))
               .arg(col(c, src, QStringLiteral("RePayType")), col(c, src, QStringLiteral("RecordCount")), col(c, src, QStringLiteral("RedFlag")),
                    col(c, src, QStringLiteral("RedDate")), col(c, src, QStringLiteral("RedMan")), col(c, src, QStringLiteral("SettleTypeFlag")), src),
           NamedParams{{QStringLiteral("new"), newNo}, {QStringLiteral("man"), s.userName}, {QStringLiteral("memo"), memo},
                       {QStringLiteral("src"), srcNo}});
    // The INSERT leaves CheckDate NULL, and this second statement fills it, so it has to come
    // after the row exists.
    setDateColumn(s, target, QStringLiteral("CheckDate"), newNo);
}

// Copies the source lines under their own serial numbers, then the colour and size rows, and last
// rewrites the header's totals from what was inserted. The header row must therefore be there
// already. Each new line keeps its source number and serial in RelatedOrderNo and OrderSerialNo,
// columns that UpdateReturnQtyViaReturnOrder and ExecUpdateManuFinish follow.
void insertWarehouseLines(const Session &s, const QString &target, const QString &goodsAmount, const QString &srcLines,
                          const QString &srcCs, const QString &srcNo, const QString &newNo, bool costFromPrice)
{
    Connection &c = s.db();
    ident(srcLines);
    const NamedParams p{{QStringLiteral("new"), newNo}, {QStringLiteral("src"), srcNo}};
    // The cost is either the line's own price or the goods' current CostPrice. With CostPrice 12
    // and Quantity 3 the second way gives CKPrice 12 and CKAmount 36; goods missing from JBGoods
    // cost 0, since the LEFT JOIN keeps their line.
    const QString ckPrice = costFromPrice ? QStringLiteral("d.Price") : QStringLiteral("COALESCE(g.CostPrice,0)");
    // When the price serves as cost, the line's goods amount is taken over as it stands instead of
    // being multiplied out again, so CKAmount equals that amount exactly.
    const QString ckAmount = costFromPrice ? QStringLiteral("d.") + goodsAmount : QStringLiteral("COALESCE(g.CostPrice,0)*COALESCE(d.Quantity,0)");
    // The generated line has its source line's quantity in its source line's unit: its unit
    // quantity and text are worked out from that quantity, whatever the source line holds.
    const bool units = col(c, srcLines, QStringLiteral("MixUnit")) != QLatin1String("NULL");
    // Lines with a NULL or empty GoodsNo are left out. MixUnit alone decides whether the unit
    // columns are copied, so a source table that has MixUnit must also have Unit and UnitRate.
    c.exec(QStringLiteral("INSERT INTO %1 (OrderNo, SerialNo, GoodsNo, Quantity, OrigPrice, Price, Discount, %2, TaxRate, TaxAmount, Amount, "
                          "CKPrice, CKAmount, PatchPrice, PatchAmount, Unit, UnitQuantity, MixUnit, UnitRate, RelatedOrderNo, OrderSerialNo, Memo) "
                          "SELECT :new, d.SerialNo, d.GoodsNo, d.Quantity, %3, d.Price, %4, d.%2, %5, %6, d.Amount, %7, %8, 0, 0, %9, %10, %11, %12, "
                          "d.OrderNo, d.SerialNo, %13 FROM %14 d LEFT JOIN JBGoods g ON g.GoodsNo=d.GoodsNo "
                          "WHERE d.OrderNo=:src AND COALESCE(d.GoodsNo,'')<>''")
               .arg(target, goodsAmount, col(c, srcLines, QStringLiteral("OrigPrice")), col(c, srcLines, QStringLiteral("Discount")),
                    col(c, srcLines, QStringLiteral("TaxRate")), col(c, srcLines, QStringLiteral("TaxAmount")), ckPrice, ckAmount,
                    units ? QStringLiteral("d.Unit") : QStringLiteral("NULL"))
               .arg(units ? services::unitQuantitySql(QStringLiteral("d.Quantity"), QStringLiteral("d")) : QStringLiteral("NULL"),
                    units ? services::mixUnitSql(QStringLiteral("d.Quantity"), QStringLiteral("d")) : QStringLiteral("NULL"),
                    units ? QStringLiteral("d.UnitRate") : QStringLiteral("NULL"), col(c, srcLines, QStringLiteral("Memo")), srcLines),
           p);
    // An empty srcCs means that the source keeps no colour and size rows. The join to the source
    // lines repeats the GoodsNo filter, so no such row is copied for a line that was skipped
    // above.
    if (!srcCs.isEmpty())
        c.exec(QStringLiteral("INSERT INTO %1CS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) SELECT :new, cs.SerialNo, cs.ColorNo, cs.SizeNo, "
                              "cs.Quantity FROM %2 cs JOIN %3 d ON d.OrderNo=cs.OrderNo AND d.SerialNo=cs.SerialNo "
                              "WHERE cs.OrderNo=:src AND COALESCE(d.GoodsNo,'')<>''")
                   .arg(target, ident(srcCs), srcLines),
               p);
    // The header's totals are those of the lines generated, whatever the source header held.
    const QString header = target.left(target.size() - 6);
    // on the money grid, as a saved document's are
    const auto sum = [&](const QString &column) {
        // The inner COALESCE counts a NULL amount as 0, and the outer one turns the NULL that SUM
        // gives for no rows into 0, so a document without copied lines gets zero totals.
        return QStringLiteral("(SELECT %1 FROM %2 WHERE OrderNo=:new)")
            .arg(db::moneyOnGridSql(QStringLiteral("COALESCE(SUM(COALESCE(%1,0)),0)").arg(column)), target);
    };
    // The header's name is target without its last six characters: "CKJHCheckDetail" becomes
    // "CKJHCheck". A target must therefore end in "Detail" or another six-letter suffix added to
    // the header's name.
    c.exec(QStringLiteral("UPDATE %1 SET CKAmount=%2, Amount=%3, %4=%5, TaxAmount=%6 WHERE OrderNo=:new")
               .arg(header, sum(QStringLiteral("CKAmount")), sum(QStringLiteral("Amount")), goodsAmount, sum(goodsAmount),
                    sum(QStringLiteral("TaxAmount"))),
           NamedParams{{QStringLiteral("new"), newNo}});
}

// Creates an already approved payment header from a source document. RecordCount is the fixed 1
// because insertPayLine writes a single line with serial number 1. The sign is applied to the
// amount, so a reversing payment is stored as a negative one.
void insertPayHeader(const Session &s, const QString &target, const QString &partner, const QString &src, const QString &srcNo,
                     const QString &newNo, const QString &memo, int payType, bool positive)
{
    Connection &c = s.db();
    ident(src);
    // Type 2 takes the source's PreAmount, the other types its Amount. With payType 2, a PreAmount
    // of 200 and positive false, the header gets -200; a source without the column gives 0 through
    // the COALESCE below.
    const QString amount = payType == 2 ? QStringLiteral("PreAmount") : QStringLiteral("Amount");
    // BillOrderNo is filled from the source's own OrderNo, which ties the payment to the document
    // it came from. As above, the second arg() call continues the numbering at %10.
    c.exec(QStringLiteral("INSERT INTO %1 (OrderNo, OrderDate, %2, DepartmentNo, EmployeeNo, Operator, PayType, RePayType, CheckFlag, CheckMan, "
                          "CheckDate, LastAmount, Amount, RecordCount, Memo, RedFlag, RedDate, RedMan, BillOrderNo) "
                          "SELECT :new, d.OrderDate, %3, %4, %5, %6, %7, %8, 1, :man, NULL, 0, %9*COALESCE(%10,0), 1, :memo, "
                          "%11, %12, %13, d.OrderNo FROM %14 d WHERE d.OrderNo=:src")
               .arg(target, partner, col(c, src, partner), col(c, src, QStringLiteral("DepartmentNo")), col(c, src, QStringLiteral("EmployeeNo")),
                    col(c, src, QStringLiteral("Operator")), QString::number(payType), col(c, src, QStringLiteral("RePayType")), sgn(positive))
               .arg(col(c, src, amount), col(c, src, QStringLiteral("RedFlag")), col(c, src, QStringLiteral("RedDate")),
                    col(c, src, QStringLiteral("RedMan")), src),
           NamedParams{{QStringLiteral("new"), newNo}, {QStringLiteral("man"), s.userName}, {QStringLiteral("memo"), memo},
                       {QStringLiteral("src"), srcNo}});
    // As with warehouse headers, the check date is bound in a separate UPDATE once the row is
    // there.
    setDateColumn(s, target, QStringLiteral("CheckDate"), newNo);
}

// Writes the one line of a generated payment. srcNo is the document the amount is read from and
// paidNo the document being paid; they differ when, for example, an order's amount pays the
// warehouse document made from it.
void insertPayLine(const Session &s, const QString &target, const QString &src, const QString &srcNo, const QString &payNo,
                   const QString &paidNo, const QString &memo, bool positive)
{
    // The line names what it pays: the expense itself (TableType 2), else a warehouse document (1).
    const bool expense = src.endsWith(QLatin1String("Expense"), Qt::CaseInsensitive) && paidNo == srcNo;
    // TableType matters later: applyCollation uses it to choose the table whose PayAmount it
    // moves. The amount goes into both NowCollated and Amount with the same sign, and Adjust stays
    // 0. Amount is read without the NULL fallback of col(), so the source table must have that
    // column.
    s.db().exec(QStringLiteral("INSERT INTO %1 (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount, Memo) "
                               "SELECT :pay, 1, :paid, %4, %2*COALESCE(d.Amount,0), 0, %2*COALESCE(d.Amount,0), :memo FROM %3 d WHERE d.OrderNo=:src")
                    .arg(target, sgn(positive), ident(src), expense ? QStringLiteral("2") : QStringLiteral("1")),
                NamedParams{{QStringLiteral("pay"), payNo}, {QStringLiteral("paid"), paidNo}, {QStringLiteral("memo"), memo},
                            {QStringLiteral("src"), srcNo}});
}

// Moves the paid and adjusted amounts of the documents that a payment's lines name. The figures
// come from the lines, so undoing with add false takes back exactly what was added only while the
// lines are unchanged and still stored.
void applyCollation(const Session &s, const QString &lines, const QString &payNo, bool add, const QString &stockTable, const QString &expenseTable)
{
    // One pass for each TableType: 1 goes to the warehouse table, 2 to the expense table. The
    // lines are summed per paid document first, because an UPDATE joined to several matching rows
    // would apply just one of them. Lines of 30 and 20 on a document with 100 paid give 150.
    for (const auto &[type, table] : {std::pair{1, stockTable}, std::pair{2, expenseTable}})
        s.db().exec(QStringLiteral("UPDATE %1 SET PayAmount=%2, AdjustAmount=%3 "
                                   "FROM (SELECT PayOrderNo, SUM(COALESCE(NowCollated,0)) AS N, SUM(COALESCE(Adjust,0)) AS A FROM %4 "
                                   "WHERE OrderNo=:no AND TableType=%5 GROUP BY PayOrderNo) x WHERE %1.OrderNo=x.PayOrderNo")
                        .arg(table, db::moneyOnGridSql(QStringLiteral("COALESCE(%1.PayAmount,0)+%2*x.N").arg(table, sgn(add))),
                             db::moneyOnGridSql(QStringLiteral("COALESCE(%1.AdjustAmount,0)+%2*x.A").arg(table, sgn(add))), lines,
                             QString::number(type)),
                    NamedParams{{QStringLiteral("no"), payNo}});
}

// Adds a signed amount to one column of one row. The new value is computed inside the UPDATE from
// the stored one, so no figure read earlier can be out of date, and a NULL balance counts as 0.
// The three callers pass table, key and column as literals; a number that matches no row changes
// nothing.
void addPartnerBalance(const Session &s, const QString &table, const QString &key, const QString &column, const QString &no, double amount)
{
    s.db().exec(QStringLiteral("UPDATE %1 SET %2=%4 WHERE %3=:No").arg(table, column, key, db::moneyOnGridSql(QStringLiteral("COALESCE(%1,0)+:Amount").arg(column))),
                NamedParams{{QStringLiteral("Amount"), amount}, {QStringLiteral("No"), no}});
}

} // namespace

// Text for refusals where no stock figure is given; negativeLineStockText is the one that also
// states the current stock.
QString negativeStockText(const QString &goodsText)
{
    return QStringLiteral("商品\"") + goodsText + QStringLiteral("\" 的出库数量可能使库存变为负数！\r\n\r\n如果允许负库存，请在帐套参数中设置。");
}

QString negativeLineStockText(const QString &goodsName, double stock)
{
    return QStringLiteral("商品\"") + goodsName + QStringLiteral("\" 的出库数量可能使库存变为负数！该商品当前库存为") + numberToText(stock)
        + QStringLiteral("\r\n\r\n如果允许负库存，请在帐套参数中设置。");
}

// ---- stamps and by-number access

namespace {

// One document's stamp; row given, the statement returns the row it wrote (instead of a read of it after).
void stamp(const Session &s, const QString &sql, const NamedParams &params, Dataset *row)
{
    // The row is overwritten with the result, so it ends up empty when no document has that
    // number.
    if (row)
        *row = s.db().query(sql + QStringLiteral(" RETURNING *"), params);
    else
        s.db().exec(sql, params);
}

} // namespace

// The database supplies CheckDate within the statement, unlike generated documents, whose date is
// bound with a zero time. The present CheckFlag is not tested, so approving twice simply stamps
// again.
void SetOrderChecked(const Session &s, const QString &table, const QString &orderNo, const QString &checkMan, Dataset *row)
{
    stamp(s, QStringLiteral("UPDATE %1 SET CheckMan=:CheckMan, CheckDate=GetDate(), CheckFlag=:CheckFlag WHERE OrderNo=:OrderNo").arg(ident(table)),
          NamedParams{{QStringLiteral("CheckMan"), checkMan}, {QStringLiteral("CheckFlag"), 1}, {QStringLiteral("OrderNo"), orderNo}}, row);
}

// Undoes SetOrderChecked in the same three columns. The flag goes back to 0, and CheckDate to NULL
// rather than to a placeholder date.
void ClearOrderChecked(const Session &s, const QString &table, const QString &orderNo, Dataset *row)
{
    stamp(s, QStringLiteral("UPDATE %1 SET CheckMan=:CheckMan, CheckDate=NULL, CheckFlag=:CheckFlag WHERE OrderNo=:OrderNo").arg(ident(table)),
          NamedParams{{QStringLiteral("CheckMan"), QString()}, {QStringLiteral("CheckFlag"), 0}, {QStringLiteral("OrderNo"), orderNo}}, row);
}

// A document marked here no longer appears among the documents that RefuseAdvanceBelowZero lists,
// since its condition asks for HasRed 0.
void SetOrderHasRed(const Session &s, const QString &table, const QString &orderNo)
{
    s.db().exec(QStringLiteral("UPDATE %1 SET HasRed=1 WHERE OrderNo=?").arg(ident(table)), Params{orderNo});
}

void UpdateOrderField(const Session &s, const QString &table, const QString &orderNo, const QString &field, const QString &value)
{
    UpdateOrderFields(s, table, orderNo, {field}, value);
}

// Gives several columns of one document the same value in a single statement: the placeholder :v
// is repeated for each column but bound once.
void UpdateOrderFields(const Session &s, const QString &table, const QString &orderNo, const QStringList &fields, const QString &value)
{
    // Without this return, an empty list would produce an UPDATE with nothing after SET, which is
    // a syntax error.
    if (fields.isEmpty())
        return;
    // An emptied link is the empty text, never NULL.
    const QString v = value.isNull() ? QString(QLatin1String("")) : value;
    QStringList sets;
    for (const QString &f : fields)
        sets << ident(f) + QStringLiteral("=:v");
    s.db().exec(QStringLiteral("UPDATE %1 SET %2 WHERE OrderNo=:no").arg(ident(table), sets.join(QStringLiteral(", "))),
                NamedParams{{QStringLiteral("v"), v}, {QStringLiteral("no"), orderNo}});
}

// The value comes back as text, and a NULL as empty text, so the caller can't tell an unset field
// from an emptied one.
QString GetOrderFieldValue(const Session &s, const QString &table, const QString &field, const QString &orderNo)
{
    return s.db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(ident(field), ident(table)), Params{orderNo}).toString();
}

// Only the value 1 counts as set; NULL, 0 and other numbers give false.
bool IsOrderFlagSet(const Session &s, const QString &table, const QString &field, const QString &orderNo)
{
    return s.db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(ident(field), ident(table)), Params{orderNo}).toInt() == 1;
}

// Looks the document up by the bill it came from rather than by its own number. If several
// documents share that bill, the one with the lowest OrderNo decides, and the others are not
// looked at.
bool IsBillOrderFlagSet(const Session &s, const QString &table, const QString &field, const QString &billOrderNo)
{
    return s.db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE BillOrderNo=? ORDER BY OrderNo LIMIT 1").arg(ident(field), ident(table)),
                         Params{billOrderNo}).toInt() == 1;
}

// Tells whether an approved row of sourceTable points at orderNo through linkField and meets the
// condition. The condition is spliced in as SQL, so it has to be fixed text, as in the two callers
// below.
static bool findSource(const Session &s, const QString &table, const QString &sourceTable, const QString &linkField, const QString &orderNo,
                       const QString &condition)
{
    const QString bill = GetOrderFieldValue(s, table, QStringLiteral("BillOrderNo"), orderNo);
    // The bill number only decides whether to search at all: a document without one has no source.
    // The query below goes the other way, from the source's linkField back to orderNo.
    if (bill.isEmpty())
        return false;
    return !s.db().scalar(QStringLiteral("SELECT OrderNo FROM %1 WHERE %2=? AND COALESCE(CheckFlag,0)=1 AND %3 LIMIT 1")
                              .arg(ident(sourceTable), ident(linkField), condition),
                          Params{orderNo}).toString().isEmpty();
}

// Accepts settle types 1 and 3. The OR stands in parentheses because findSource appends the text
// after an AND, which binds tighter.
bool FindSettledSource(const Session &s, const QString &table, const QString &sourceTable, const QString &linkField, const QString &orderNo)
{
    return findSource(s, table, sourceTable, linkField, orderNo, QStringLiteral("(SettleTypeFlag=1 OR SettleTypeFlag=3)"));
}

// Tests the CollateType that insertWarehouseHeader derives from settle type 3, so it suits tables
// that carry this column rather than SettleTypeFlag.
bool FindCollatedSource(const Session &s, const QString &table, const QString &sourceTable, const QString &linkField, const QString &orderNo)
{
    return findSource(s, table, sourceTable, linkField, orderNo, QStringLiteral("COALESCE(CollateType,0)=1"));
}

// Reads the document's own approval flag together with the finish and stop flags of its source in
// one query. The LEFT JOIN keeps a document without a source, whose two source flags then come out
// as NULL.
SourceOrderState GetSourceOrderState(const Session &s, const QString &table, const QString &sourceTable, const QString &orderNo)
{
    const Dataset d = s.db().query(QStringLiteral("SELECT a.CheckFlag, b.FinishFlag, b.StopFlag FROM %1 a LEFT JOIN %2 b ON a.BillOrderNo=b.OrderNo "
                                                  "WHERE a.OrderNo=?")
                                       .arg(ident(table), ident(sourceTable)),
                                   Params{orderNo});
    // An unknown number gives the default state and no error, so the caller must know the document
    // exists if the difference matters.
    if (d.isEmpty())
        return {};
    return {d.toInt(QStringLiteral("CheckFlag")), d.toInt(QStringLiteral("FinishFlag")), d.toInt(QStringLiteral("StopFlag"))};
}

// Guards both delete functions and has to run before they delete. They test no result, so it is
// refuse() itself that must stop them. A header table without a CheckFlag column has no approval
// to protect and is let through.
static void refuseApproved(const Session &s, const QString &header, const QString &keyField, const QString &orderNo, bool allowApproved)
{
    if (allowApproved || !s.db().columnNames(header).contains(QStringLiteral("CheckFlag"), Qt::CaseInsensitive))
        return;
    if (s.db().scalar(QStringLiteral("SELECT CheckFlag FROM %1 WHERE %2=?").arg(ident(header), ident(keyField)), Params{orderNo}).toInt() == 1)
        refuse(QStringLiteral("该单已审核，不允许操作！"));
}

// A document's rows in its tables, the header last. Where the engine writes in a WITH, one
// statement deletes them all: a round trip to the server each is most of what a small table's
// delete costs.
static void deleteDocumentRows(const Session &s, const QStringList &tables, const QString &keyField, const QString &orderNo)
{
    const QString key = ident(keyField);
    const auto deletes = [&](const QString &table) { return QStringLiteral("DELETE FROM %1 WHERE %2=:no").arg(ident(table), key); };
    const NamedParams no{{QStringLiteral("no"), orderNo}};
    // Without writable WITH clauses the deletes run one at a time in list order, detail rows
    // before the header that they belong to.
    if (!s.db().driver().writesInWith()) {
        for (const QString &t : tables)
            s.db().exec(deletes(t), no);
        return;
    }
    // Turns the tables before the last into named WITH parts. For {cs, lines, header} the result
    // is "WITH d0 AS (delete cs), d1 AS (delete lines) delete header"; a list of one table stays a
    // plain DELETE.
    QStringList before;
    for (qsizetype i = 0; i + 1 < tables.size(); ++i)
        before << QStringLiteral("d%1 AS (%2)").arg(i).arg(deletes(tables.at(i)));
    // The header's delete is the main statement, so the list must hold at least one table. The
    // same :no serves each part.
    s.db().exec((before.isEmpty() ? QString() : QStringLiteral("WITH ") + before.join(QStringLiteral(", ")) + QLatin1Char(' ')) + deletes(tables.last()),
                no);
}

// Deletes a document by its key, refusing an approved one unless allowApproved is set. Only the
// rows go: stock, balances and source orders are not touched, so their effects have to be taken
// back separately.
void DeleteOrderRows(const Session &s, const QString &header, const QString &lines, const QString &keyField, const QString &orderNo,
                     bool allowApproved)
{
    refuseApproved(s, header, keyField, orderNo, allowApproved);
    // A header-only document (a plan) has no lines.
    deleteDocumentRows(s, lines.isEmpty() ? QStringList{header} : QStringList{lines, header}, keyField, orderNo);
}

// The variant for documents with colour and size rows. It passes on all three names, so unlike in
// DeleteOrderRows the lines table can't be left empty.
void DeleteOrderRowsCS(const Session &s, const QString &header, const QString &lines, const QString &cs, const QString &keyField,
                       const QString &orderNo, bool allowApproved)
{
    refuseApproved(s, header, keyField, orderNo, allowApproved);
    deleteDocumentRows(s, {cs, lines, header}, keyField, orderNo);
}

// ---- stock

void ExecUpdateCKStock(const Session &s, const QString &orderNo, const QString &tableName, int inOutFlag, int changCPrice, int jxFlag,
                       int isUnCheck, const QString &checkMan, db::CostStep cost)
{
    // A refusal is raised at once and rolls the action back: the posting keeps no savepoint.
    const ProcedureCall r = s.db().call(QStringLiteral("P_UpdateCKStock"), Params{orderNo, inOutFlag, s.minusStorage ? 0 : 1, changCPrice, jxFlag,
                                                                                  tableName, isUnCheck, checkMan, int(cost), 1});
    // The first output being 1 reports a shortage, and the third holds the goods' text for the
    // message. The size test covers only the first; value(2) yields an empty value if the list is
    // shorter. A session that allows negative stock ignores the outputs.
    if (!s.minusStorage && !r.outputs.isEmpty() && r.outputs.at(0).toInt() == 1)
        refuse(negativeStockText(r.outputs.value(2).toString()));
}

// Posts a document's lines to stock through db::postStock and turns its refusal into the message
// shown to the operator. Unlike ExecUpdateCKStock, which calls a stored procedure, it fills in a
// StockPosting here.
void PostDetailStock(const Session &s, const QString &moduleNo, const QString &header, const QString &lines, const QString &csTable,
                     const QString &orderNo, int inOutFlag, bool updateCost, db::CostStep cost)
{
    db::StockPosting p;
    p.lines = lines;
    p.cs = csTable;
    p.orderNo = orderNo;
    // One store applies to the whole document and is read from the stored header, so the header
    // must be saved before its stock is posted.
    p.storeNo = s.db().scalar(QStringLiteral("SELECT StoreNo FROM %1 WHERE OrderNo=?").arg(ident(header)), Params{orderNo}).toString();
    // Only inOutFlag 1 counts as outgoing and gives -1; any other value gives +1.
    p.sign = inOutFlag == 1 ? -1 : 1;
    p.refuseNegative = !s.minusStorage;
    p.updateCost = updateCost;
    p.costStep = cost;
    // These two modules take their price from CKPrice; the others keep the price column that
    // StockPosting starts with.
    if (moduleNo == QLatin1String("frmInitStoreGoods") || moduleNo == QLatin1String("frmSCInStoreOrder"))
        p.priceColumn = QStringLiteral("CKPrice");
    const db::StockRefusal r = db::postStock(s.db(), p);
    // A shortage at colour and size level names the goods by code and name but gives no figure. A
    // shortage of the line's goods as a whole also shows the stock at hand.
    if (r.refused)
        refuse(r.atColorSize ? negativeStockText(QLatin1Char('[') + r.goodsCode + QLatin1Char(']') + r.goodsName)
                             : negativeLineStockText(r.goodsName, r.stock));
}

// Changes the stock of one colour and size in one store. It makes no check for negative stock, so
// a caller that forbids it must check for itself.
void AddStockColorSize(const Session &s, const QString &goodsNo, const QString &storeNo, const QString &colorNo, const QString &sizeNo,
                       double quantity, bool isOut)
{
    // The sign is settled once, and both statements below use the same parameters: taking out 3
    // binds -3.
    const NamedParams p{{QStringLiteral("GoodsNo"), goodsNo}, {QStringLiteral("StoreNo"), storeNo}, {QStringLiteral("ColorNo"), colorNo},
                        {QStringLiteral("SizeNo"), sizeNo}, {QStringLiteral("Quantity"), isOut ? -quantity : quantity}};
    const int n = s.db().exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=%1 WHERE GoodsNo=:GoodsNo "
                                             "AND StoreNo=:StoreNo AND ColorNo=:ColorNo AND SizeNo=:SizeNo")
                                  .arg(db::quantityAddedSql(QStringLiteral("Quantity"), QStringLiteral(":Quantity"))),
                              p);
    // No updated row means that this combination has no stock record yet. One is created with the
    // signed quantity as its opening value, so a first movement out of 3 starts it at -3.
    if (n == 0)
        s.db().exec(QStringLiteral("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) "
                                   "VALUES (:GoodsNo, :StoreNo, :ColorNo, :SizeNo, :Quantity)"),
                    p);
}

// Sets the last purchase date and price of the goods on a document. If goods appear on several
// lines, the line with the highest SerialNo wins: serial 1 at 10 and serial 4 at 9.5 leave 9.5.
// Picking one line also keeps the joined UPDATE from matching a goods row twice.
void UpdateLastBuyPrice(const Session &s, const QString &lines, const QString &orderNo, const QDateTime &date)
{
    s.db().exec(QStringLiteral("UPDATE JBGoods SET LastBuyDate=:d, LastBuyPrice=x.Price FROM (SELECT GoodsNo, Price FROM %1 l WHERE l.OrderNo=:no "
                               "AND COALESCE(l.GoodsNo,'')<>'' AND l.SerialNo=(SELECT MAX(m.SerialNo) FROM %1 m WHERE m.OrderNo=l.OrderNo "
                               "AND m.GoodsNo=l.GoodsNo)) x WHERE JBGoods.GoodsNo=x.GoodsNo")
                    .arg(ident(lines)),
                NamedParams{{QStringLiteral("d"), date}, {QStringLiteral("no"), orderNo}});
}

// ---- balances

void UpdateSupplierBalance(const Session &s, const QString &supplierNo, bool toAdvance, double amount, bool add)
{
    const double d = add ? amount : -amount;
    // The amount moves either the advance or the debt, never both, so a payment that offsets one
    // against the other needs two calls.
    addPartnerBalance(s, QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"), toAdvance ? QStringLiteral("AdvanceAmount") : QStringLiteral("NeedPay"),
                      supplierNo, d);
    // Only lowering the advance can overdraw it, so raising it skips the check. The update is
    // already done at this point, and the drawn amount is passed as a positive number.
    if (toAdvance && d < 0)
        RefuseAdvanceBelowZero(s, false, supplierNo, -d);
}

// Works as UpdateSupplierBalance does, on JBClient, with NeedRecive in the place of NeedPay.
void UpdateClientBalance(const Session &s, const QString &clientNo, bool toAdvance, double amount, bool add)
{
    const double d = add ? amount : -amount;
    addPartnerBalance(s, QStringLiteral("JBClient"), QStringLiteral("ClientNo"), toAdvance ? QStringLiteral("AdvanceAmount") : QStringLiteral("NeedRecive"),
                      clientNo, d);
    // The flag true makes the check read the client's row and word the message for a client.
    if (toAdvance && d < 0)
        RefuseAdvanceBelowZero(s, true, clientNo, -d);
}

// Throws a refusal if the partner's advance, as it stands after a draw, has fallen below zero.
// Because the update came first, the caller has to let the exception roll the action back. drawn
// serves the message only, and acting names the document being processed, which is kept off the
// list of documents blamed.
void RefuseAdvanceBelowZero(const Session &s, bool sale, const QString &partnerNo, double drawn, const QString &acting)
{
    // Read after the move, whose update holds the partner's row until the action ends.
    const Dataset p = s.db().query(sale ? QStringLiteral("SELECT ClientName AS Name, COALESCE(AdvanceAmount,0) AS A FROM JBClient WHERE ClientNo=?")
                                        : QStringLiteral("SELECT SupplierName AS Name, COALESCE(AdvanceAmount,0) AS A FROM JBSupplier WHERE SupplierNo=?"),
                                   Params{partnerNo});
    // A partner that isn't found passes as well, since there is no balance to judge.
    if (p.isEmpty() || db::MoneyReaches(p.toDouble(QStringLiteral("A")), 0))
        return;
    const QString advance = sale ? QStringLiteral("预收款") : QStringLiteral("预付款");
    // The stored balance already lacks the drawn amount, so adding it back gives what was
    // available before. With a balance of -50 after drawing 200, the message says that 150 is left
    // and 200 can't be covered.
    QString text = QStringLiteral("%1《%2》的%3余额只有%4，不够冲减%5！")
                       .arg(sale ? QStringLiteral("客户") : QStringLiteral("供应商"), p.text(QStringLiteral("Name")), advance,
                            numberToText(p.toDouble(QStringLiteral("A")) + drawn), numberToText(drawn));
    // What drew the advance, so that the operator knows which documents to take back first: the
    // standing payments that offset it and the approved warehouse documents that carried an
    // order's prepayment.
    const QString pay = sale ? QStringLiteral("XSReceive") : QStringLiteral("JHPay");
    const QString stock = sale ? QStringLiteral("CKXSCheck") : QStringLiteral("CKJHCheck");
    const QString key = sale ? QStringLiteral("ClientNo") : QStringLiteral("SupplierNo");
    // Counts a document only if it is approved, is not itself a red one and has not been reversed
    // by one. The COALESCE calls let a NULL flag pass as 0.
    const QString standing = QStringLiteral("COALESCE(CheckFlag,0)=1 AND COALESCE(RedFlag,0)=0 AND COALESCE(HasRed,0)=0");
    // Without the COALESCE around :acting, a NULL there would make the comparison NULL for each
    // row and empty the list. The threshold of db::moneyHalfPlaceSql() takes the place of 0, so
    // that a tiny remainder in OrderPreAmt doesn't name a document.
    const Dataset used = s.db().query(QStringLiteral("SELECT OrderNo FROM (SELECT OrderNo, OrderDate FROM %1 WHERE %3=:p AND PayType=3 AND %4 "
                                                     "UNION ALL SELECT OrderNo, OrderDate FROM %2 WHERE %3=:p AND COALESCE(OrderPreAmt,0)>%5 AND %4) u "
                                                     "WHERE OrderNo<>COALESCE(:acting,'') ORDER BY OrderDate, OrderNo")
                                          .arg(pay, stock, key, standing, db::moneyHalfPlaceSql()),
                                      NamedParams{{QStringLiteral("p"), partnerNo}, {QStringLiteral("acting"), acting}});
    QStringList numbers;
    for (int r = 0; r < used.rowCount(); ++r)
        numbers << QStringLiteral("《%1》").arg(used.value(r, 0).toString());
    // The second sentence is added only when documents were found; otherwise the refusal states
    // just the two amounts.
    if (!numbers.isEmpty())
        text += QStringLiteral("%1已被以下单据使用：%2").arg(advance, numbers.join(QStringLiteral("、")));
    throw DbError(text, DbError::Kind::Refused);
}

// Moves the balance of a money account. There is no check afterwards, so unlike an advance it may
// go below zero here.
void UpdateAccountBalance(const Session &s, const QString &accSubjectNo, bool add, double amount)
{
    addPartnerBalance(s, QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("Amount"), accSubjectNo,
                      add ? amount : -amount);
}

// The procedure expects the operator in fourth place, before isUnCheck, while this signature has
// checkMan last. Its outputs are not read, so a failure can reach the caller only as an exception
// from the call.
void ExecUpdateJHPay(const Session &s, const QString &orderNo, int intType, int isQingKuan, int isUnCheck, int blnAddFlag, int blnGetJHPay,
                     const QString &checkMan)
{
    s.db().call(QStringLiteral("P_UpdateJHPay"), Params{orderNo, intType, isQingKuan, checkMan, isUnCheck, blnAddFlag, blnGetJHPay});
}

// Same parameters in the same changed order as in ExecUpdateJHPay, sent to the procedure for the
// sales side.
void ExecUpdateXSPay(const Session &s, const QString &orderNo, int intType, int isQingKuan, int isUnCheck, int blnAddFlag, int blnGetJHPay,
                     const QString &checkMan)
{
    s.db().call(QStringLiteral("P_UpdateXSPay"), Params{orderNo, intType, isQingKuan, checkMan, isUnCheck, blnAddFlag, blnGetJHPay});
}

// Adds to both payment columns in one statement; negative amounts take a payment back. The table
// name is not checked here, so a caller must pass a literal or check the name first, as
// SetOrderPayAmount does.
static void addPayment(const Session &s, const QString &table, const QString &orderNo, double pay, double adjust)
{
    s.db().exec(QStringLiteral("UPDATE %1 SET PayAmount=%2, AdjustAmount=%3 WHERE OrderNo=:OrderNo")
                    .arg(table, db::moneyOnGridSql(QStringLiteral("COALESCE(PayAmount,0)+:PayAmount")),
                         db::moneyOnGridSql(QStringLiteral("COALESCE(AdjustAmount,0)+:AdjustAmount"))),
                NamedParams{{QStringLiteral("PayAmount"), pay}, {QStringLiteral("AdjustAmount"), adjust}, {QStringLiteral("OrderNo"), orderNo}});
}

// Takes signed amounts: to undo a payment, pass the same two figures negated.
void AddCKJHCheckPayment(const Session &s, const QString &orderNo, double payAmount, double adjustAmount)
{
    addPayment(s, QStringLiteral("CKJHCheck"), orderNo, payAmount, adjustAmount);
}

void AddCKXSCheckPayment(const Session &s, const QString &orderNo, double payAmount, double adjustAmount)
{
    addPayment(s, QStringLiteral("CKXSCheck"), orderNo, payAmount, adjustAmount);
}

// Lines of TableType 1 go to CKJHCheck, those of type 2 to JHExpense. To undo, call it with add
// false before the payment's lines are deleted or changed, since the amounts are read from them.
void ApplyJHPayCollation(const Session &s, const QString &payOrderNo, bool add)
{
    applyCollation(s, QStringLiteral("JHPayDetail"), payOrderNo, add, QStringLiteral("CKJHCheck"), QStringLiteral("JHExpense"));
}

// The sales counterpart, with the same rule that the lines must still be stored when it is undone.
void ApplyXSReceiveCollation(const Session &s, const QString &receiveOrderNo, bool add)
{
    applyCollation(s, QStringLiteral("XSReceiveDetail"), receiveOrderNo, add, QStringLiteral("CKXSCheck"), QStringLiteral("XSExpense"));
}

// Adds to PayAmount rather than replacing it, whatever the name suggests, so a repeated call
// counts twice. From 100, an amount of 40 with positive false leaves 60; AdjustAmount is moved by
// 0.
void SetOrderPayAmount(const Session &s, const QString &table, const QString &orderNo, double amount, bool positive)
{
    addPayment(s, ident(table), orderNo, positive ? amount : -amount, 0);
}

// ---- generated documents

void InsertCKJHCheck(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &newNo, const QString &memo,
                     GeneratedFrom from)
{
    // A return is written with InOutTypeNo 2, anything else with 1. The amounts copied here are
    // provisional, since InsertCKJHCheckDetail replaces them with the sums of the lines.
    insertWarehouseHeader(s, QStringLiteral("CKJHCheck"), QStringLiteral("SupplierNo"), QStringLiteral("BuyAmount"), sourceHeader, sourceNo, newNo,
                          memo, from == GeneratedFrom::Return ? 2 : 1);
}

// For a return, the cost is the line's own price and CKAmount its BuyAmount; for other sources it
// is the goods' current CostPrice. Call it after InsertCKJHCheck, whose row receives the totals.
void InsertCKJHCheckDetail(const Session &s, const QString &sourceLines, const QString &sourceCs, const QString &sourceNo, const QString &newNo,
                           GeneratedFrom from)
{
    insertWarehouseLines(s, QStringLiteral("CKJHCheckDetail"), QStringLiteral("BuyAmount"), sourceLines, sourceCs, sourceNo, newNo,
                         from == GeneratedFrom::Return);
}

// The goods amount taken from the source header is its CKAmount, or NULL if it has none.
// InsertCKXSCheckDetail later overwrites it with the cost worked out from the lines.
void InsertCKXSCheck(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &newNo, const QString &memo,
                     GeneratedFrom from)
{
    insertWarehouseHeader(s, QStringLiteral("CKXSCheck"), QStringLiteral("ClientNo"), QStringLiteral("CKAmount"), sourceHeader, sourceNo, newNo,
                          memo, from == GeneratedFrom::Return ? 2 : 1);
}

// Takes no GeneratedFrom, because on the sales side the cost comes from the goods' CostPrice for
// returns too, never from the selling price.
void InsertCKXSCheckDetail(const Session &s, const QString &sourceLines, const QString &sourceCs, const QString &sourceNo, const QString &newNo)
{
    insertWarehouseLines(s, QStringLiteral("CKXSCheckDetail"), QStringLiteral("SaleAmount"), sourceLines, sourceCs, sourceNo, newNo, false);
}

// Writes the header only. The line comes from InsertJHPayDetail, and the paid document's PayAmount
// moves only when ApplyJHPayCollation or a similar call follows.
void InsertJHPay(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &newNo, const QString &memo, int payType,
                 bool positive)
{
    insertPayHeader(s, QStringLiteral("JHPay"), QStringLiteral("SupplierNo"), sourceHeader, sourceNo, newNo, memo, payType, positive);
}

// Pass the same sign as for the header, or the line's amount will contradict it. paidNo equal to
// sourceNo marks an expense paying itself, provided that the source table's name ends in
// "Expense".
void InsertJHPayDetail(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &payNo, const QString &paidNo,
                       const QString &memo, bool positive)
{
    insertPayLine(s, QStringLiteral("JHPayDetail"), sourceHeader, sourceNo, payNo, paidNo, memo, positive);
}

void InsertXSReceive(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &newNo, const QString &memo,
                     int payType, bool positive)
{
    insertPayHeader(s, QStringLiteral("XSReceive"), QStringLiteral("ClientNo"), sourceHeader, sourceNo, newNo, memo, payType, positive);
}

// payOrderNo of the line is paidNo, not sourceNo, so the receipt settles the document named there
// while its amount still comes from the source.
void InsertXSReceiveDetail(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &receiveNo,
                           const QString &paidNo, const QString &memo, bool positive)
{
    insertPayLine(s, QStringLiteral("XSReceiveDetail"), sourceHeader, sourceNo, receiveNo, paidNo, memo, positive);
}

// Copies a document's rows within one table, replacing chosen columns by SQL expressions that may
// refer to the source row as d. toNo is only bound as :to, so it reaches the copy through an
// override that uses it, such as OrderNo mapped to ":to". Without one, the copy would carry the
// old number.
void CopyDocumentRows(const Session &s, const QString &table, const QString &fromNo, const QString &toNo,
                      const QMap<QString, QString> &overrides, const NamedParams &params, const QString &condition)
{
    // The column list is read from the database, so a column added to the table is copied without
    // a change here.
    const QStringList cols = s.db().columnNames(ident(table));
    const auto has = [&](const char *c) { return cols.contains(QLatin1String(c), Qt::CaseInsensitive); };
    // The map's own lookup is case-sensitive, while column names are not, hence the search through
    // the entries.
    const auto overridden = [&](const QString &c) -> std::optional<QString> {
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            if (it.key().compare(c, Qt::CaseInsensitive) == 0)
                return it.value();
        return std::nullopt;
    };
    // A copied line's unit columns follow the quantity it is copied with (a red copy negates it).
    const bool withUnits = has("UnitQuantity") && has("MixUnit") && has("Unit") && has("UnitRate");
    const QString counted = has("RealQuantity") ? QStringLiteral("RealQuantity") : QStringLiteral("Quantity");
    // If the quantity is overridden, the unit columns are built on that expression: with Quantity
    // mapped to "-d.Quantity", UnitQuantity and MixUnit are worked out from the negated value and
    // not from the stored one.
    const QString quantity = overridden(counted).value_or(QStringLiteral("d.") + counted);
    QStringList exprs;
    for (const QString &c : cols) {
        QString e = overridden(c).value_or(QStringLiteral("d.") + c);
        // An explicit override of UnitQuantity or MixUnit takes precedence over the derived value.
        if (withUnits && !overridden(c)) {
            if (c.compare(QLatin1String("UnitQuantity"), Qt::CaseInsensitive) == 0)
                e = services::unitQuantitySql(quantity, QStringLiteral("d"));
            else if (c.compare(QLatin1String("MixUnit"), Qt::CaseInsensitive) == 0)
                e = services::mixUnitSql(quantity, QStringLiteral("d"));
        }
        exprs << e;
    }
    // The caller's values, used by its overrides and condition, are joined by two of this
    // function's own, so params must not use the names from and to.
    NamedParams p = params;
    p.insert(QStringLiteral("from"), fromNo);
    p.insert(QStringLiteral("to"), toNo);
    // The condition is appended after an AND, so one that contains an OR needs its own
    // parentheses; otherwise rows of other documents would match too.
    s.db().exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 d WHERE d.OrderNo=:from%4")
                    .arg(table, cols.join(QStringLiteral(", ")), exprs.join(QStringLiteral(", ")),
                         condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition),
                p);
}

// ---- fulfilment and returns

void UpdateSourceOrderFinish(const Session &s, const QString &lines, const QString &csTable, const QString &orderNo, int addFlag, int jxFlag,
                             int keyKind)
{
    // Here addFlag 0 means add and any other value means take back, the reverse of what the name
    // suggests. keyKind also moves ahead of the sign in the call.
    db::addOrderFulfilment(s.db(), jxFlag, lines, csTable, orderNo, keyKind, addFlag == 0 ? 1 : -1);
}

// Counts the order as a whole instead of line by line from another document, and its add flag
// reads the plain way: true adds.
void UpdateWholeOrderFinish(const Session &s, int jxFlag, const QString &orderNo, bool add)
{
    db::addWholeOrderFulfilment(s.db(), jxFlag, orderNo, add ? 1 : -1);
}

// Moves ReturnQty on the order lines that a document's return lines point at directly. Kind 1
// means JHOrderDetail and kind 2 XSOrderDetail; any other kind does nothing.
void UpdateOrderReturnQty(const Session &s, int kind, const QString &returnLines, const QString &orderNo, bool add)
{
    const QString target = kind == 1 ? QStringLiteral("JHOrderDetail") : kind == 2 ? QStringLiteral("XSOrderDetail") : QString();
    if (target.isEmpty())
        return;
    // Return lines are summed per order line first, since a joined UPDATE applies only one
    // matching row. Two lines returning 2 and 3 of the same order line add 5, where the plain join
    // would add one of them.
    s.db().exec(QStringLiteral("UPDATE %1 SET ReturnQty=%2 FROM (SELECT RelateOrderNo, OrderSerialNo, "
                               "SUM(COALESCE(Quantity,0)) AS Q FROM %3 WHERE OrderNo=:no GROUP BY RelateOrderNo, OrderSerialNo) x "
                               "WHERE %1.OrderNo=x.RelateOrderNo AND %1.SerialNo=x.OrderSerialNo")
                    .arg(target, db::quantityAddedSql(target + QStringLiteral(".ReturnQty"), sgn(add) + QStringLiteral("*x.Q")), ident(returnLines)),
                NamedParams{{QStringLiteral("no"), orderNo}});
}

// Does the same as UpdateOrderReturnQty for lines one step further away: they name a line of a
// return order, and that line names the original order's line. Other kinds again change nothing.
void UpdateReturnQtyViaReturnOrder(const Session &s, int kind, const QString &lines, const QString &orderNo, bool add)
{
    QString target, returns;
    if (kind == 1) {
        target = QStringLiteral("JHOrderDetail");
        returns = QStringLiteral("JHReOrderDetail");
    } else if (kind == 2) {
        target = QStringLiteral("XSOrderDetail");
        returns = QStringLiteral("XSReOrderDetail");
    } else {
        return;
    }
    // The two links are spelled differently: RelatedOrderNo leads from the given lines to the
    // return order, and RelateOrderNo from there to the order. Grouping by the final order line
    // merges lines that arrive there through different return lines.
    s.db().exec(QStringLiteral("UPDATE %1 SET ReturnQty=%2 FROM (SELECT r.RelateOrderNo AS K, r.OrderSerialNo AS S, "
                               "SUM(COALESCE(d.Quantity,0)) AS Q FROM %3 d JOIN %4 r ON r.OrderNo=d.RelatedOrderNo AND r.SerialNo=d.OrderSerialNo "
                               "WHERE d.OrderNo=:no GROUP BY r.RelateOrderNo, r.OrderSerialNo) x WHERE %1.OrderNo=x.K AND %1.SerialNo=x.S")
                    .arg(target, db::quantityAddedSql(target + QStringLiteral(".ReturnQty"), sgn(add) + QStringLiteral("*x.Q")), ident(lines), returns),
                NamedParams{{QStringLiteral("no"), orderNo}});
}

void ExecUpdateManuFinish(const Session &s, const QString &lines, const QString &orderNo, bool reverse)
{
    // Lines without a related order have nothing to report and are filtered out here.
    const Dataset d = s.db().query(QStringLiteral("SELECT RelatedOrderNo, OrderSerialNo, Quantity FROM %1 WHERE OrderNo=? "
                                                  "AND COALESCE(RelatedOrderNo,'')<>'' ORDER BY SerialNo")
                                       .arg(ident(lines)),
                                   Params{orderNo});
    // The procedure takes one line at a time, so the lines are sent in serial order. Its last
    // argument is 1 to count the quantity and 0 to take it back, the opposite of the reverse flag.
    for (int i = 0; i < d.rowCount(); ++i)
        s.db().call(QStringLiteral("P_UpdateManuFinishi"), Params{d.value(i, QStringLiteral("RelatedOrderNo")), d.value(i, QStringLiteral("OrderSerialNo")),
                                                                  d.value(i, QStringLiteral("Quantity")), reverse ? 0 : 1});
}

// ---- checks

double GetClientCreditValue(const Session &s, const QString &clientNo, int kind)
{
    // The result column NeedRecive is not the stored one but the debt less the advance: 500 owed
    // with 120 paid in advance gives 380, and a client with more advance than debt gives a
    // negative figure.
    const Dataset d = s.db().query(QStringLiteral("SELECT Round(COALESCE(NeedRecive,0)-COALESCE(AdvanceAmount,0),2) AS NeedRecive, "
                                                  "COALESCE(AdvanceAmount,0) AS AdvanceAmount, Round(COALESCE(SDayMax,0),2) AS SDayMax, "
                                                  "Round(COALESCE(SAmountMax,0),2) AS SAmountMax FROM JBClient WHERE ClientNo=?"),
                                   Params{clientNo});
    // An unknown client gives 0, as an unknown kind does below, so the caller can't tell either
    // from a true zero.
    if (d.isEmpty())
        return 0;
    switch (kind) {
    case 0: return d.toDouble(QStringLiteral("NeedRecive"));
    case 1: return d.toDouble(QStringLiteral("SDayMax"));
    case 2: return d.toDouble(QStringLiteral("SAmountMax"));
    case 3: return d.toDouble(QStringLiteral("AdvanceAmount"));
    default: return 0;
    }
}

// Returns the first offending line's goods as text; an empty result means that none was found or
// that the check is switched off. CKPrice must already be filled in on the lines, because a NULL
// cost counts as 0 and would hide a sale at a loss.
QString FindLineBelowCost(const Session &s, bool enabled, const QString &lines, const QString &orderNo)
{
    if (!enabled)
        return {};
    // The comparison is strict: a cost of 10 against a price of 10 passes, while 10 against 9.99
    // is reported. A NULL price counts as 0, so such a line is reported as soon as it has a cost.
    const Dataset d = s.db().query(QStringLiteral("SELECT b.GoodsCode, b.GoodsName FROM %1 a LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo "
                                                  "WHERE COALESCE(a.CKPrice,0)>COALESCE(a.Price,0) AND a.OrderNo=? ORDER BY a.SerialNo LIMIT 1")
                                       .arg(ident(lines)),
                                   Params{orderNo});
    if (d.isEmpty())
        return {};
    // The brackets keep the text non-empty even if the goods row is missing, so the caller still
    // sees a found line.
    return QLatin1Char('[') + d.text(QStringLiteral("GoodsCode")) + QLatin1Char(']') + d.text(QStringLiteral("GoodsName"));
}

// True if no other document made from the same bill carries a prepayment, so that an order's
// prepayment is taken over once. The document itself is excluded by orderNo, which lets it be
// checked again after it has stored its own OrderPreAmt.
bool IsPrepayUnclaimed(const Session &s, const QString &headerTable, const QString &billOrderNo, const QString &orderNo)
{
    return s.db().query(QStringLiteral("SELECT OrderNo FROM %1 WHERE BillOrderNo=? AND OrderNo<>? AND COALESCE(OrderPreAmt,0)<>0 LIMIT 1")
                            .arg(ident(headerTable)),
                        Params{billOrderNo, orderNo})
        .isEmpty();
}

} // namespace tavro::documents
