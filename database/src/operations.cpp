/*
 * Answers a call of the procedure Operations with aggregate queries whose figures gather in a map
 * and leave as a one-row dataset in call.rows. Before a group of figures is queried, Sums objects
 * read which columns its tables have, and the SQL text is built to fit them. Till orders come
 * first, then approved warehouse documents, then approved customer receipts; the shop narrows the
 * till figures alone. The procedure can be called by name once registerOverviewProcedures has run.
 */
#include "internal.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"

#include <QDate>

namespace tavro::db {

namespace {

// The business overview of a period: Operations (@BeginDate, @EndDate, @ShopNo) returns one row
// of figures of the till sales (Q...) and of the approved warehouse sales (H...) whose date lies
// in the period, whole days. An empty shop means every shop. Tables that the account set does not
// hold yet count as no business, so the overview works on any schema version.

const char *const kFields[] = {"ShopQty",        "QSaleQty",     "QSaleAmount", "QSaleOutQty", "QCashAmount",
                               "QCardAmount",    "QBankCardAmount", "QOrtherAmount", "HSaleQty", "HSaleOutQty",
                               "HSaleAmount",    "HCashAmount",  "HBankCardAmount"};

// "COALESCE(SUM(expr),0)" when the table has every column the expression names, else "0".
class Sums {
public:
    // The column names are read once here, so has() and sum() need no further query. An empty list
    // stands for a missing table, and has() is then false for any column.
    Sums(Connection &conn, const QString &table) : m_columns(conn.columnNames(table)) {}
    bool exists() const { return !m_columns.isEmpty(); }
    bool has(const QString &column) const { return m_columns.contains(column, Qt::CaseInsensitive); }
    // SUM over no rows is NULL, hence the COALESCE. For h.WXAmount the result is
    // COALESCE(SUM(h.WXAmount),0) or, without that column, the literal 0; both fit in a SELECT
    // list, while naming a missing column would fail the whole statement.
    QString sum(const QString &expr, const QStringList &columns) const
    {
        for (const QString &c : columns)
            if (!has(c))
                return QStringLiteral("0");
        return QStringLiteral("COALESCE(SUM(%1),0)").arg(expr);
    }

private:
    QStringList m_columns;
};

// Takes the date from the first ten characters, so 2024-03-05 14:30:00 becomes the start of
// 2024-03-05. Text in another form gets a second try through QVariant's own conversion. A null or
// unreadable value throws Refused, which happens before the first query because operations
// converts both dates at the start.
QDateTime dayStart(const QVariant &v)
{
    QDate d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = v.toDate();
    if (!d.isValid())
        throw DbError(QStringLiteral("日期格式不正确：%1").arg(v.toString()), DbError::Kind::Refused);
    return d.startOfDay();
}

void operations(Connection &conn, ProcedureCall &call)
{
    const QDateTime begin = dayStart(call.arg(0));
    // The end day counts in full: an @EndDate of 2024-03-31 gives the bound 2024-04-01, and the
    // queries compare with < so that a sale at 23:59:59 on the 31st is still in.
    const QDateTime endExclusive = dayStart(call.arg(1)).addDays(1);
    const QString shop = call.argText(2).trimmed();
    QVariantMap row;
    // Each figure starts at zero, so a block skipped below for lack of a table or column needs no
    // else branch.
    for (const char *f : kFields)
        row.insert(QString::fromLatin1(f), 0.0);

    // Counts all rows of QTShop, whatever the period and the shop asked for.
    if (conn.tableExists(QStringLiteral("QTShop")))
        row[QStringLiteral("ShopQty")] = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM QTShop")).toDouble();

    const Sums sale(conn, QStringLiteral("QTSaleOrder"));
    if (sale.exists() && sale.has(QStringLiteral("OrderDate"))) {
        const bool byShop = !shop.isEmpty() && sale.has(QStringLiteral("ShopNo"));
        // Shared by the order query and the detail query below, so both must give QTSaleOrder the
        // alias h. The :s condition and its parameter depend on the same flag and have to stay
        // paired. Without a ShopNo column a given shop is ignored.
        const QString where = QStringLiteral(" WHERE h.OrderDate>=:b AND h.OrderDate<:e") + (byShop ? QStringLiteral(" AND h.ShopNo=:s") : QString());
        QVariantMap params{{QStringLiteral("b"), begin}, {QStringLiteral("e"), endExclusive}};
        if (byShop)
            params.insert(QStringLiteral("s"), shop);
        // The choice is made per order: with Amount 100 and RealAmount 95 the order counts 95,
        // with RealAmount NULL it counts 100.
        const QString amount = sale.has(QStringLiteral("RealAmount")) ? QStringLiteral("COALESCE(h.RealAmount,h.Amount)") : QStringLiteral("h.Amount");
        // QOrtherAmount adds two separate sums, so when one of Card1Amount and WXAmount is missing
        // the other still counts.
        Dataset h = conn.query(QStringLiteral("SELECT %1 AS QSaleAmount, %2 AS QCashAmount, %3 AS QCardAmount, %4 AS QBankCardAmount, "
                                              "%5 + %6 AS QOrtherAmount FROM QTSaleOrder h")
                                       .arg(sale.sum(amount, {QStringLiteral("Amount")}), sale.sum(QStringLiteral("h.CashAmount"), {QStringLiteral("CashAmount")}),
                                            sale.sum(QStringLiteral("h.CardAmount"), {QStringLiteral("CardAmount")}),
                                            sale.sum(QStringLiteral("h.BankCardAmount"), {QStringLiteral("BankCardAmount")}),
                                            sale.sum(QStringLiteral("h.Card1Amount"), {QStringLiteral("Card1Amount")}),
                                            sale.sum(QStringLiteral("h.WXAmount"), {QStringLiteral("WXAmount")}))
                                   + where,
                               params);
        for (const char *f : {"QSaleAmount", "QCashAmount", "QCardAmount", "QBankCardAmount", "QOrtherAmount"})
            row[QString::fromLatin1(f)] = h.toDouble(QString::fromLatin1(f));
        // Quantities need a statement of their own: joined to its detail rows, an order of 100
        // with three lines would add 300 to the amounts above.
        const Sums lines(conn, QStringLiteral("QTSaleOrderDetail"));
        if (lines.has(QStringLiteral("Quantity"))) {
            // The sign of a line decides its column, and both results come out positive: lines of
            // 5 and -2 give QSaleQty 5 and QSaleOutQty 2.
            Dataset d = conn.query(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN d.Quantity>0 THEN d.Quantity ELSE 0 END),0) AS QSaleQty, "
                                                  "COALESCE(SUM(CASE WHEN d.Quantity<0 THEN -d.Quantity ELSE 0 END),0) AS QSaleOutQty "
                                                  "FROM QTSaleOrder h JOIN QTSaleOrderDetail d ON d.OrderNo=h.OrderNo")
                                       + where,
                                   params);
            row[QStringLiteral("QSaleQty")] = d.toDouble(QStringLiteral("QSaleQty"));
            row[QStringLiteral("QSaleOutQty")] = d.toDouble(QStringLiteral("QSaleOutQty"));
        }
    }

    // Warehouse sales: deliveries and returns (InOutTypeNo 2) that are approved.
    const Sums delivery(conn, QStringLiteral("CKXSCheck"));
    // Separate from the till parameters because the statements below have no :s placeholder.
    const QVariantMap period{{QStringLiteral("b"), begin}, {QStringLiteral("e"), endExclusive}};
    if (delivery.has(QStringLiteral("OrderDate")) && delivery.has(QStringLiteral("CheckFlag"))) {
        const QString approved = QStringLiteral(" WHERE COALESCE(h.CheckFlag,0)=1 AND h.OrderDate>=:b AND h.OrderDate<:e");
        // A condition to be spliced into the CASE expressions below. A NULL type counts as 1, a
        // delivery, and without the column 1=0 makes every document a delivery.
        const QString isReturn = delivery.has(QStringLiteral("InOutTypeNo")) ? QStringLiteral("COALESCE(h.InOutTypeNo,1)=2") : QStringLiteral("1=0");
        // Returns are subtracted here: a delivery of 500 and a return of 120 give 380.
        if (delivery.has(QStringLiteral("Amount")))
            row[QStringLiteral("HSaleAmount")] =
                conn.scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN %1 THEN -h.Amount ELSE h.Amount END),0) FROM CKXSCheck h").arg(isReturn) + approved,
                            period)
                    .toDouble();
        if (Sums(conn, QStringLiteral("CKXSCheckDetail")).has(QStringLiteral("Quantity"))) {
            // Unlike the amount, quantities are not netted: 10 delivered and 3 returned give 10
            // and 3. The document type picks the column, not the sign of the quantity as in the
            // till sales. The single arg() fills both places of %1.
            Dataset d = conn.query(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN %1 THEN 0 ELSE d.Quantity END),0) AS HSaleQty, "
                                                  "COALESCE(SUM(CASE WHEN %1 THEN d.Quantity ELSE 0 END),0) AS HSaleOutQty "
                                                  "FROM CKXSCheck h JOIN CKXSCheckDetail d ON d.OrderNo=h.OrderNo")
                                           .arg(isReturn)
                                       + approved,
                                   period);
            row[QStringLiteral("HSaleQty")] = d.toDouble(QStringLiteral("HSaleQty"));
            row[QStringLiteral("HSaleOutQty")] = d.toDouble(QStringLiteral("HSaleOutQty"));
        }
    }

    // Customer receipts: into a bank account (settlement account named as a bank) or in cash.
    const Sums receipt(conn, QStringLiteral("XSReceive"));
    if (receipt.has(QStringLiteral("OrderDate")) && receipt.has(QStringLiteral("Amount")) && receipt.has(QStringLiteral("CheckFlag"))) {
        const Sums accounts(conn, QStringLiteral("JBAccountDetail"));
        const bool split = receipt.has(QStringLiteral("RePayType")) && accounts.has(QStringLiteral("AccSubjectNo"))
                           && accounts.has(QStringLiteral("AccSubjectName"));
        // EXISTS keeps one row per receipt even if several account rows match, where a join would
        // count the money repeatedly. Without the columns for the split, 1=0 sends all the money
        // to HCashAmount.
        const QString bank = split ? QStringLiteral("EXISTS (SELECT 1 FROM JBAccountDetail a WHERE a.AccSubjectNo=h.RePayType "
                                                    "AND a.AccSubjectName LIKE '%银行%')")
                                   : QStringLiteral("1=0");
        // The money a receipt took in, as the account moved: a settlement less what it wrote off and
        // the order's prepayment it carries (that came in with the order), a prepayment or direct
        // receipt whole, an offset against the advance nothing.
        const bool typed = receipt.has(QStringLiteral("PayType")) && receipt.has(QStringLiteral("AdjustAmount"))
                           && receipt.has(QStringLiteral("BillOrderNo")) && delivery.has(QStringLiteral("OrderPreAmt"))
                           && delivery.has(QStringLiteral("XSReceiveOrderNo"));
        // A settlement of 1000 with 50 written off and a prepayment of 200 counts 750. The
        // delivery must also name this receipt in its own row, otherwise the subquery yields NULL
        // and nothing is taken off for the prepayment. If one of the columns is missing, the full
        // amount counts for every receipt.
        const QString money = typed ? QStringLiteral("CASE h.PayType WHEN 1 THEN COALESCE(h.Amount,0)-COALESCE(h.AdjustAmount,0)"
                                                     "-COALESCE((SELECT w.OrderPreAmt FROM CKXSCheck w WHERE w.OrderNo=h.BillOrderNo "
                                                     "AND w.XSReceiveOrderNO=h.OrderNo),0) "
                                                     "WHEN 2 THEN COALESCE(h.Amount,0) WHEN 5 THEN COALESCE(h.Amount,0) ELSE 0 END")
                                    : QStringLiteral("COALESCE(h.Amount,0)");
        // Both sums test the same condition, so a receipt lands in exactly one of the two columns
        // and together they give the total.
        Dataset r = conn.query(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN %1 THEN 0 ELSE %2 END),0) AS HCashAmount, "
                                              "COALESCE(SUM(CASE WHEN %1 THEN %2 ELSE 0 END),0) AS HBankCardAmount "
                                              "FROM XSReceive h WHERE COALESCE(h.CheckFlag,0)=1 AND h.OrderDate>=:b AND h.OrderDate<:e")
                                   .arg(bank, money),
                               period);
        row[QStringLiteral("HCashAmount")] = r.toDouble(QStringLiteral("HCashAmount"));
        row[QStringLiteral("HBankCardAmount")] = r.toDouble(QStringLiteral("HBankCardAmount"));
    }

    // Built from kFields and not from the map, which sorts by key, so the columns keep the order
    // of that list. call.rows is set last; an exception in any step before leaves it as it was.
    auto result = std::make_shared<Dataset>();
    for (const char *f : kFields)
        result->addField(QString::fromLatin1(f), QMetaType::fromType<double>());
    result->append();
    for (const char *f : kFields)
        result->setValue(QString::fromLatin1(f), row.value(QString::fromLatin1(f)));
    result->post();
    result->mergeChanges();
    result->first();
    call.rows = std::move(result);
}

} // namespace

// The function operations is local to this source, so this entry is how callers reach it.
void registerOverviewProcedures()
{
    procedures::add(QStringLiteral("Operations"), operations);
}

} // namespace tavro::db
