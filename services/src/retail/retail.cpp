/*
 * Keeps the retail side's stored data in step: card balances with their top-ups, goods with
 * approved promotions, sales lines with current cost prices, and batches of vouchers. For top-ups,
 * the shortfall functions work out beforehand what debt a change would cause and the question
 * functions word it, while ApplyTopUpChange and TakeBackTopUp move the balance. Writes to cards,
 * goods and vouchers also stamp a fresh DownLogNo. No function here opens a transaction, so
 * grouping several writes is up to the caller.
 */
#include "tavro/services/retail.h"

#include "tavro/database/money.h"
#include "tavro/database/points.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/sqltext.h"
#include "tavro/platform/usererror.h"
#include "tavro/services/numbering.h"

#include <cmath>

namespace tavro::services {

// The number is not reserved. It counts as used only once a row carrying it is written, so ask for
// it right before each write.
qint64 NextDownLogNo(Connection &conn, const QString &table)
{
    return MaxIntInTable(conn, table, QStringLiteral("DownLogNo")) + 1;
}

void AddCardBalance(Connection &conn, const QString &cardsCode, double delta)
{
    const qint64 logNo = NextDownLogNo(conn, QStringLiteral("QTCards"));
    // The delta is added inside the UPDATE to whatever balance is stored, with null as 0, so no
    // balance read earlier can be written back.
    const int rows = conn.exec(QStringLiteral("UPDATE QTCards SET DownLogNo=?, Amount=%1 WHERE CardsCode=?")
                                   .arg(db::moneyOnGridSql(QStringLiteral("COALESCE(Amount,0)+?"))),
                               Params{logNo, delta, cardsCode});
    if (rows == 0)
        throw UserError(QStringLiteral("卡号不存在！"));
}

// Changing a top-up on one card from 100 to 80 books a single -20. Moving it from card A with 100
// to card B with 80 books -100 on A and +80 on B.
void ApplyTopUpChange(Connection &conn, const QString &oldCard, double oldAmount, const QString &newCard, double newAmount)
{
    // An empty old card means a new top-up, so oldAmount is ignored and the full new amount is
    // credited.
    if (oldCard.isEmpty() || oldCard == newCard) {
        AddCardBalance(conn, newCard, newAmount - (oldCard.isEmpty() ? 0.0 : oldAmount));
        return;
    }
    AddCardBalance(conn, oldCard, -oldAmount);
    AddCardBalance(conn, newCard, newAmount);
}

void TakeBackTopUp(Connection &conn, const QString &addCardNo)
{
    const Dataset row = conn.query(QStringLiteral("SELECT CardsCode, Amount FROM QTAddCardAmount WHERE AddCardNo=?"), Params{addCardNo});
    if (row.isEmpty())
        return;
    const QString card = row.text(QStringLiteral("CardsCode"));
    // The same card with a new amount of 0 makes the delta minus the whole top-up: 50 becomes -50.
    // The QTAddCardAmount row itself is left in place.
    ApplyTopUpChange(conn, card, row.toDouble(QStringLiteral("Amount")), card, 0);
}

// Mirrors the cases of ApplyTopUpChange without writing. With a balance of 50 and a top-up cut
// from 100 to 30, 70 is taken, the balance would be -20 and owed is 20.
TopUpShortfall TopUpChangeShortfall(Connection &conn, const QString &oldCard, double oldAmount, const QString &newCard, double newAmount)
{
    TopUpShortfall s;
    // Only the old card can lose money: the difference if the card stays the same, the whole old
    // amount if the top-up moves to another card.
    const double taken = oldCard.isEmpty() ? 0 : oldCard == newCard ? oldAmount - newAmount : oldAmount;
    if (taken <= 0)
        return s;
    s.card = oldCard;
    // A card that isn't found reads as balance 0, so the whole amount taken counts as owed.
    const double after = conn.scalar(QStringLiteral("SELECT COALESCE(Amount,0) FROM QTCards WHERE CardsCode=?"), Params{oldCard}).toDouble() - taken;
    // Rounding to two decimals drops floating-point residue: a result of -0.001 gives 0 and raises
    // no question.
    s.owed = after < 0 ? std::round(-after * 100) / 100 : 0;
    return s;
}

TopUpShortfall TopUpDeletionShortfall(Connection &conn, const QString &addCardNo)
{
    const Dataset row = conn.query(QStringLiteral("SELECT CardsCode, COALESCE(Amount,0) AS Amount FROM QTAddCardAmount WHERE AddCardNo=?"),
                                   Params{addCardNo});
    if (row.isEmpty())
        return {};
    const QString card = row.text(QStringLiteral("CardsCode"));
    return TopUpChangeShortfall(conn, card, row.toDouble(QStringLiteral("Amount")), card, 0);
}

namespace {

QString topUpQuestion(const TopUpShortfall &s, const QString &verb)
{
    // An empty string tells the caller that there is nothing to ask.
    if (s.owed <= 0)
        return {};
    // The three values are filled in one pass, so a percent sign in the card number is not taken
    // for a placeholder. The verb fills both places marked %1.
    return QStringLiteral("该冲值已被消费，%1后卡[%2]将欠款%3元，确实要%1吗？").arg(verb, s.card, QString::number(s.owed, 'f', 2));
}

} // namespace

QString TopUpChangeQuestion(const TopUpShortfall &s)
{
    return topUpQuestion(s, QStringLiteral("修改"));
}

QString TopUpDeletionQuestion(const TopUpShortfall &s)
{
    return topUpQuestion(s, QStringLiteral("删除"));
}

double PointsDiscount(Connection &conn, double points)
{
    // The band whose bounds hold the points to within their hair; the points travel once, as a
    // column the comparison can name.
    const QVariant d = conn.scalar(
        QStringLiteral("SELECT Discount FROM QTCardDiscount, (SELECT CAST(? AS DOUBLE PRECISION) AS P) p WHERE %1 AND %2 "
                       "ORDER BY DownAmount, IntegralNo LIMIT 1")
            .arg(db::pointsReachSql(QStringLiteral("p.P"), QStringLiteral("DownAmount")), db::pointsAtMostSql(QStringLiteral("p.P"), QStringLiteral("UpAmount"))),
        Params{points});
    // Points outside every band, or a band with a null discount, give 100. Where bands overlap,
    // the lowest DownAmount wins, then the lowest IntegralNo.
    return d.isNull() ? 100.0 : d.toDouble();
}

QString EnsurePromotionGiftGoods(Connection &conn, const QString &organCode)
{
    // The fixed code ZS001 identifies this goods, so repeated calls return the existing number and
    // insert nothing.
    const QVariant existing = conn.scalar(QStringLiteral("SELECT GoodsNo FROM JBGoods WHERE GoodsCode='ZS001' ORDER BY GoodsNo LIMIT 1"));
    if (!existing.isNull())
        return existing.toString();
    const QString goodsNo = NextCodeInTable(conn, organCode, QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), 6);
    conn.exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, SalesType, StopFlag, DiscountFlag, CombineFlag, "
                             "StoreFlag, NewFlag, DownLogNo, CSOptions, BarcodeType, CGroupNo, SGroupNo) "
                             "VALUES (?, 'ZS001', ?, 'ZS001', 0, 0, 0, 0, 1, 0, ?, 0, 1, '001', '001')"),
              Params{goodsNo, QStringLiteral("优惠返利(买送)"), NextDownLogNo(conn, QStringLiteral("JBGoods"))});
    // Its one variant's SKU barcode, as the goods editor gives every goods.
    conn.exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) SELECT g.GoodsNo, "
                             "F_ComposeSkuBarcode(g.BarCode, g.GoodsCode, c.ColorCode, s.SizeCode, g.CSOptions, g.BarcodeType), c.ColorNo, s.SizeNo "
                             "FROM JBGoods g JOIN JBColor c ON c.ColorNo='001' JOIN JBSize s ON s.SizeNo='001' WHERE g.GoodsNo=?"),
              Params{goodsNo});
    return goodsNo;
}

// Approving copies the scheme's prices and quantities onto its goods; otherwise the old values
// kept on the scheme's lines are put back. An unknown order, or a CXFlag outside 6 to 8, changes
// nothing.
void WritePromotionToGoods(Connection &conn, const QString &orderNo, bool approving)
{
    const Dataset head = conn.query(QStringLiteral("SELECT CXFlag, BeginDate, EndDate FROM QTCXOrder WHERE OrderNo=?"), Params{orderNo});
    if (head.isEmpty())
        return;
    const int kind = head.value(0, QStringLiteral("CXFlag")).toInt();
    if (kind < 6 || kind > 8)
        return;
    // The check comes before any write, so a scheme with a line lacking a price is refused as a
    // whole.
    if (approving) {
        const QString fault = PromotionPriceFault(
            kind, conn.query(QStringLiteral("SELECT d.GoodsNo, g.GoodsCode, d.SalesPrice FROM QTCXOrderDetail d LEFT JOIN JBGoods g "
                                            "ON g.GoodsNo=d.GoodsNo WHERE d.OrderNo=? ORDER BY d.SerialNo"),
                             Params{orderNo}));
        if (!fault.isEmpty())
            throw DbError(fault, DbError::Kind::Refused);
    }
    // Kind 7 runs without dates, so its goods get null begin and end dates.
    const bool timed = kind != 7;
    // The line of each goods (a scheme holds a goods once; the first line wins otherwise).
    const auto line = [](const char *column) {
        // Correlated with the JBGoods row being updated, so one statement gives each goods the
        // values of its own line.
        return QStringLiteral("(SELECT d.%1 FROM QTCXOrderDetail d WHERE d.OrderNo=:no AND d.GoodsNo=JBGoods.GoodsNo ORDER BY d.SerialNo LIMIT 1)")
            .arg(QLatin1String(column));
    };
    NamedParams p{{QStringLiteral("no"), orderNo}, {QStringLiteral("logNo"), NextDownLogNo(conn, QStringLiteral("JBGoods"))}};
    QString set;
    if (approving) {
        // Maps kinds 6, 7 and 8 to SalesType 1, 2 and 3.
        p.insert(QStringLiteral("type"), kind - 5);
        p.insert(QStringLiteral("begin"), timed ? head.value(0, QStringLiteral("BeginDate")) : QVariant());
        p.insert(QStringLiteral("end"), timed ? head.value(0, QStringLiteral("EndDate")) : QVariant());
        set = QStringLiteral("SalesPrice=%1, SalesQty=%2, SalesType=:type, SBeginDate=:begin, SEndDate=:end").arg(line("SalesPrice"), line("SalesQty"));
        if (!timed)
            set = QStringLiteral("SalesPrice=%1, SalesQty=%2, SalesType=:type, SBeginDate=NULL, SEndDate=NULL").arg(line("SalesPrice"), line("SalesQty"));
    } else {
        set = QStringLiteral("SalesPrice=%1, SalesQty=%2, SalesType=NULL, SBeginDate=NULL, SEndDate=NULL").arg(line("OldSalesPrice"), line("OldSalesQty"));
    }
    // The WHERE clause limits the update to goods on the scheme. Without it, the subqueries would
    // set the price of every other goods to null. FinishSaleQty restarts at 0 in both directions.
    conn.exec(QStringLiteral("UPDATE JBGoods SET ") + set + QStringLiteral(", FinishSaleQty=0, DownLogNo=:logNo WHERE GoodsNo IN "
                                                                          "(SELECT GoodsNo FROM QTCXOrderDetail WHERE OrderNo=:no AND GoodsNo IS NOT NULL)"),
              p);
}

// Returns the message for the first line at fault, or an empty string when there is none. Lines
// without a goods number are skipped.
QString PromotionPriceFault(int kind, const Dataset &lines)
{
    if (kind < 6 || kind > 8)
        return {};
    for (int r = 0; r < lines.rowCount(); ++r) {
        if (lines.value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
            continue;
        const QVariant price = lines.value(r, QStringLiteral("SalesPrice"));
        // Written as a negated "greater than", so that NaN is refused along with zero and negative
        // prices.
        if (price.isNull() || !(price.toDouble() > 0))
        {
            const QString code = lines.hasField(QStringLiteral("GoodsCode")) ? lines.value(r, QStringLiteral("GoodsCode")).toString() : QString();
            return QStringLiteral("商品“%1”没有促销价，请输入促销价！").arg(code.isEmpty() ? lines.value(r, QStringLiteral("GoodsNo")).toString() : code);
        }
    }
    return {};
}

bool PromotionWindowOpen(const QDateTime &begin, const QDateTime &end, const QDateTime &now)
{
    if (!begin.isValid() || !end.isValid() || now < begin)
        return false;
    // An end at midnight covers that whole day: an end on the 31st at 00:00 still holds at 23:59
    // on the 31st. With any other time, the window closes right after that moment.
    if (end.time() == QTime(0, 0))
        return now.date() <= end.date();
    return now <= end;
}

// Overwrites the cost on all sales lines with the goods' present cost price. The callback is
// optional and receives the share of each finished step, 20, 30 and 20, not a running total.
void RecostSales(Connection &conn, const std::function<void(int)> &advance)
{
    const auto done = [&](int share) {
        if (advance)
            advance(share);
    };
    for (const auto &[table, share] : {std::pair{"QTSaleOrderDetail", 20}, std::pair{"CKXSCheckDetail", 30}}) {
        // With no cost price to be found, CKPrice becomes null while CKAmount becomes 0.
        conn.exec(QStringLiteral("UPDATE %1 SET CKPrice=(SELECT g.CostPrice FROM JBGoods g WHERE g.GoodsNo=%1.GoodsNo), "
                                 "CKAmount=COALESCE((SELECT g.CostPrice FROM JBGoods g WHERE g.GoodsNo=%1.GoodsNo),0)*Quantity")
                      .arg(QLatin1String(table)));
        done(share);
    }
    // Must follow the loop, because it sums the line amounts just rewritten. A document without
    // lines gets null.
    conn.exec(QStringLiteral("UPDATE CKXSCheck SET CKAmount=(SELECT SUM(COALESCE(d.CKAmount,0)) FROM CKXSCheckDetail d WHERE d.OrderNo=CKXSCheck.OrderNo)"));
    done(20);
}

} // namespace tavro::services

namespace tavro::services {

// Counts up the digits at the end of the first code and keeps their width: A098 with count 3 gives
// A098, A099, A100. When the width is used up the code grows, so A99 is followed by A100. A code
// without final digits starts at 0: AB gives AB0, AB1.
QStringList VoucherBatchCodes(const QString &first, int count)
{
    int tail = first.size();
    // Stops at 18 digits because any number of that length fits in a qint64; digits further left
    // stay in the prefix.
    while (tail > 0 && first.at(tail - 1).isDigit() && first.size() - tail < 18)
        --tail;
    const QString prefix = first.left(tail);
    qint64 counter = first.mid(tail).toLongLong();
    QStringList codes;
    codes.reserve(count);
    for (int i = 0; i < count; ++i, ++counter) {
        const QString digits = QString::number(counter);
        codes << prefix + QString(std::max<qsizetype>(0, first.size() - prefix.size() - digits.size()), QLatin1Char('0')) + digits;
    }
    return codes;
}

void IssueVoucherBatch(Connection &conn, const VoucherBatch &batch)
{
    const QDateTime begin(batch.beginDate, QTime(0, 0)), end(batch.endDate, QTime(0, 0));
    for (const QString &code : VoucherBatchCodes(batch.firstCode, batch.count)) {
        // VoucherNo and DownLogNo are worked out anew for each row, after the previous insert, so
        // that they take it into account.
        conn.exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, BeginDate, EndDate, IsBack, DownLogNo) "
                                 "VALUES (?, ?, ?, ?, ?, '0', ?)"),
                  Params{NextCodeInTable(conn, batch.organCode, QStringLiteral("QTVoucher"), QStringLiteral("VoucherNo"), 6), code,
                         batch.amount, begin, end, NextDownLogNo(conn, QStringLiteral("QTVoucher"))});
    }
}

} // namespace tavro::services
