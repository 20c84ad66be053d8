#include "tavro/pos/salesave.h"

#include "tavro/database/money.h"
#include "tavro/database/points.h"
#include "tavro/pos/checkout.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/sale.h"
#include "tavro/pos/salelookups.h"
#include "tavro/pos/serverwrite.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/documents/document.h"
#include "tavro/platform/procedures.h"
#include "tavro/services/figures.h"
#include "tavro/services/retail.h"
#include "tavro/platform/numbertext.h"

#include <QHash>
#include <cmath>
#include <QSet>
#include <optional>

namespace tavro::pos {

namespace {

const QString kCardCode = QStringLiteral("CardCode");
const QString kGiftPoints = QStringLiteral("GiftPoints");

void insertAll(Connection &conn, const QString &table, const Dataset &rows)
{
    // The columns of a table are read once per connection and database: an upload inserts
    // thousands of sales with the same fields.
    static QHash<QString, QString> statements;
    const QString key = QString::number(quintptr(&conn)) + u'/' + conn.params().server + u'/' + conn.currentDatabase() + u'/'
                        + conn.params().file + u'/' + table + u'/' + rows.fieldNames().join(u',');
    auto it = statements.find(key);
    if (it == statements.end())
        it = statements.insert(key, BuildInsertSQL(conn, table, rows.fieldNames()));
    const QString &sql = it.value();
    if (!sql.isEmpty())
        ExecInsertForAllRows(conn, sql, rows);
}

QDateTime dayStart(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

// A till sale as the document engine sees one: its values are checked as every document's.
const documents::DocumentKind &tillSaleKind()
{
    static const documents::DocumentKind kind = [] {
        documents::DocumentKind k;
        k.moduleNo = QStringLiteral("frmQTSale");
        k.caption = QStringLiteral("销售单");
        k.headerTable = QStringLiteral("QTSaleOrder");
        k.lineTable = QStringLiteral("QTSaleOrderDetail");
        const char *const captions[][2] = {
            {"quantity", "数量"}, {"price", "价格"}, {"origprice", "参考价"}, {"ckprice", "成本价"}, {"discount", "折扣(%)"},
            {"amount", "金额"}, {"ckamount", "成本金额"}, {"addmoney", "加价"}, {"memo", "备注"}, {"realamount", "实收金额"},
            {"cashamount", "现金"}, {"cardamount", "储值卡"}, {"bankcardamount", "银行卡"}, {"card1amount", "现金卷"},
            {"wxamount", "微信/支付宝"}, {"adjustamount", "抹零"}, {"backamount", "找零"},
        };
        for (const auto &c : captions)
            k.fieldCaptions.insert(QString::fromLatin1(c[0]), QString::fromUtf8(c[1]));
        // A line moves stock and money only with its goods, quantity and price: one without them,
        // from an edited or damaged till file, is refused like a line that is no number.
        k.validate = [](const documents::Document &doc) -> documents::Invalid {
            const Dataset &lines = doc.lines();
            const char *const required[][2] = {{"GoodsNo", "商品编号"}, {"Quantity", "数量"}, {"Price", "价格"}};
            for (int r = 0; r < lines.rowCount(); ++r) {
                for (const auto &f : required) {
                    const QString field = QString::fromLatin1(f[0]);
                    const QVariant v = lines.hasField(field) ? lines.value(r, field) : QVariant();
                    if (v.isNull() || v.toString().trimmed().isEmpty())
                        return {QStringLiteral("第%1行“%2”不能为空！").arg(r + 1).arg(QString::fromUtf8(f[1])), field,
                                documents::Invalid::Part::Lines, r};
                }
            }
            return {};
        };
        return k;
    }();
    return kind;
}

} // namespace

QString CheckSaleOrder(Connection &conn, const Dataset &dtsMain, const Dataset &dtsDetail)
{
    documents::Session session;
    session.conn = &conn;
    Dataset header = dtsMain, lines = dtsDetail, none;
    return documents::Document(session, tillSaleKind(), header, lines, none).validate().message;
}

double SalePoints(const Dataset &dtsMain, const CardBooking &booking)
{
    // An amount per point of nothing on the money grid would divide by a hair: one is the default.
    const double perPoint = db::MoneyIsZero(Options().PerJFAmount) ? 1 : Options().PerJFAmount;
    const double real = dtsMain.value(0, QStringLiteral("RealAmount")).toDouble();
    // A header without the sum of its lines is booked on what was paid.
    const QString lines = QStringLiteral("Amount");
    const double amount = dtsMain.hasField(lines) && !dtsMain.value(0, lines).isNull() ? dtsMain.value(0, lines).toDouble() : real;
    const double base = PointsBaseOfSale(amount, real, booking.noPointAmount);
    return base != 0 ? base / perPoint : 0;
}

double UpdateCardTotals(Connection &conn, const Dataset &dtsMain, const CardBooking &booking, bool onServer)
{
    const QString card = dtsMain.value(0, kCardCode).toString();
    if (card.isEmpty())
        return 0;
    const double realAmount = dtsMain.value(0, QStringLiteral("RealAmount")).toDouble();
    const double delta = SalePoints(dtsMain, booking) - booking.giftPointsUsed;

    // Relative updates: two tills booking one card add up instead of overwriting each other. Gift
    // points are taken only while the card still holds them, so two tills cannot give gifts for
    // the same points.
    const bool giftsChecked = booking.giftsNeedPoints && booking.giftPointsUsed > 0;
    const QString giftCheck = giftsChecked ? QStringLiteral(" AND ") + db::pointsReachSql(QStringLiteral("COALESCE(PointTotal,0)"), QStringLiteral("?"))
                                           : QString();
    // The card's money stays on the money grid, so its rest can be spent to the cent; its points
    // are the quotient as the division gives it.
    const QString saleTotals = QStringLiteral("TotalSaleAmount=%1, TotalSaleCount=COALESCE(TotalSaleCount,0)+1, PointTotal=COALESCE(PointTotal,0)+?")
                                   .arg(db::moneyOnGridSql(QStringLiteral("COALESCE(TotalSaleAmount,0)+?")));
    int n = 0;
    if (booking.cardKind == 1) {
        Params params{realAmount, delta, card};
        if (giftsChecked)
            params << booking.giftPointsUsed;
        n = conn.exec(QStringLiteral("UPDATE QTCards SET %1 WHERE CardsCode=?").arg(saleTotals) + giftCheck,
                      params);
    } else {
        const double paid = dtsMain.value(0, QStringLiteral("CardAmount")).toDouble();
        // A payment at the till never takes the stored value below zero, also when another till
        // paid from the card since it was read; an uploaded sale is booked as it happened.
        const double covered = booking.uploaded ? 0 : paid;
        Params params{realAmount, delta, paid, card, covered, paid};
        if (giftsChecked)
            params << booking.giftPointsUsed;
        n = conn.exec(QStringLiteral("UPDATE QTCards SET %1, Amount=%2 WHERE CardsCode=? AND (?<=0 OR %3)")
                              .arg(saleTotals, db::moneyOnGridSql(QStringLiteral("COALESCE(Amount,0)-?")),
                                   db::moneyReachesSql(QStringLiteral("COALESCE(Amount,0)"), QStringLiteral("?")))
                          + giftCheck,
                      params);
    }
    if (n == 0) {
        const Dataset held = conn.query(QStringLiteral("SELECT COALESCE(PointTotal,0) AS PointTotal FROM QTCards WHERE CardsCode=?"), Params{card});
        if (!held.isEmpty()) {
            if (giftsChecked && !db::PointsReach(held.toDouble(QStringLiteral("PointTotal")), booking.giftPointsUsed))
                throw UserError(QStringLiteral("积分点不够！"));
            throw UserError(QStringLiteral("储值卡余额不足！"));
        }
    }
    if (onServer)
        conn.exec(QStringLiteral("UPDATE QTCards SET DownLogNo=? WHERE CardsCode=?"), Params{services::NextDownLogNo(conn, QStringLiteral("QTCards")), card});
    return delta;
}

void ExecDaySaleTotal(Connection &server, const QString &orderNo)
{
    ProcedureCall call = server.call(QStringLiteral("P_QTDaySale_Total"), Params{Till().strCashierName, orderNo});
    const int returnMsg = call.outputs.value(0).toInt();
    const QString goodsName = call.outputs.value(2).toString();
    if (returnMsg == 1 && !goodsName.isEmpty())
        throw UserError(QStringLiteral("商品\"") + goodsName + QStringLiteral("\" 的出库数量可能使库存变为负数！\n\n如果允许负库存，请在帐套参数中设置。"));
}

void TakeBackVoucher(Connection &conn, const Dataset &dtsMain, bool onServer)
{
    const QString voucher = dtsMain.value(0, QStringLiteral("CardNo1")).toString();
    if (voucher.isEmpty())
        return;
    Q_UNUSED(onServer);
    conn.exec(QStringLiteral("UPDATE QTVoucher SET DownLogNo=?, IsBack='1' WHERE VoucherCode=?"),
              Params{services::NextDownLogNo(conn, QStringLiteral("QTVoucher")), voucher});
}

double LoadCardBalance(Connection &conn, const QString &cardCode)
{
    return conn.scalar(QStringLiteral("SELECT COALESCE(Amount,0) FROM QTCards WHERE CardsCode=?"), Params{cardCode}).toDouble();
}

double GetGiftAmountOfOrder(const QString &headerTable, const QString &detailTable, const QString &orderNo)
{
    Connection &local = DMFM().conClient;
    const QString card = local.scalar(QStringLiteral("SELECT CardCode FROM %1 WHERE OrderNo=?").arg(checkedIdentifier(headerTable)), Params{orderNo})
                             .toString();
    if (card.isEmpty())
        return 0;
    return local
        .scalar(QStringLiteral("SELECT SUM(Quantity*OrigPrice) FROM %1 WHERE Memo='【礼品】' AND PriceFlag=11 AND OrderNo=?").arg(checkedIdentifier(detailTable)),
                Params{orderNo})
        .toDouble();
}

double GiftPointsOfOrder(const Dataset &header, const QString &headerTable, const QString &detailTable, const QString &orderNo)
{
    if (header.rowCount() == 1 && header.hasField(kGiftPoints) && !header.value(0, kGiftPoints).isNull())
        return header.toDouble(kGiftPoints);
    return GetGiftAmountOfOrder(headerTable, detailTable, orderNo);
}

double CardRefundOfReturn(Connection &conn, const QString &card, const Dataset &lines, double amount)
{
    const QString &mark = kReturnMark;
    QStringList earlier;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QString memo = lines.value(r, QStringLiteral("Memo")).toString();
        if (memo.startsWith(mark) && !earlier.contains(memo.mid(mark.size())))
            earlier << memo.mid(mark.size());
    }
    double refundable = 0;
    for (const QString &number : std::as_const(earlier)) {
        const double paid = conn.scalar(QStringLiteral("SELECT COALESCE(SUM(CardAmount),0) FROM QTSaleOrder WHERE OrderNo=? AND CardCode=? "
                                                       "AND COALESCE(CardAmount,0)>0"),
                                        Params{number, card})
                                .toDouble();
        if (paid <= 0)
            continue;
        const double back = conn.scalar(QStringLiteral("SELECT COALESCE(SUM(-s.CardAmount),0) FROM QTSaleOrder s WHERE s.CardCode=? "
                                                       "AND COALESCE(s.CardAmount,0)<0 AND EXISTS (SELECT 1 FROM QTSaleOrderDetail d "
                                                       "WHERE d.OrderNo=s.OrderNo AND d.Memo=?)"),
                                        Params{card, mark + number})
                                .toDouble();
        refundable += qMax(0.0, paid - back);
    }
    return std::round(qBound(0.0, refundable, amount) * 100) / 100;
}

double StoredValueRefund(const Dataset &dtsMain, const Dataset &dtsDetail, double due)
{
    const QString card = dtsMain.rowCount() == 1 ? dtsMain.value(0, kCardCode).toString() : QString();
    if (card.isEmpty() || CurrentSale().intCardKind != 2 || due >= 0)
        return 0;
    return CardRefundOfReturn(connectionFor(Till().blnNetMode), card, dtsDetail, -due);
}

bool SaveSaleOrder(Dataset &dtsMain, const Dataset &dtsDetail, bool addToShift)
{
    SaleValues &sv = CurrentSale();
    // A return on the stored-value card that paid the earlier sale goes back onto the card.
    const double due = dtsMain.rowCount() == 1 ? dtsMain.value(0, QStringLiteral("RealAmount")).toDouble() : 0;
    double refund = 0;
    try {
        refund = StoredValueRefund(dtsMain, dtsDetail, due);
    } catch (const UserError &e) {
        tellError(QStringLiteral("保存单据错误！原因：") + e.text(), QString());
        return false;
    }
    const double written = due < 0 && sv.intCardKind == 2 ? dtsMain.value(0, QStringLiteral("CardAmount")).toDouble() : 0;
    if (written < 0 && std::round(written * 100) != std::round(-refund * 100)) {
        tellError(QStringLiteral("保存单据错误！原因：储值卡可退金额已变为") + numberToText(refund) + QStringLiteral("，请重新收款！"), QString());
        return false;
    }
    if (refund > 0 && written == 0) {
        dtsMain.setValue(0, QStringLiteral("CardAmount"), -refund);
        dtsMain.setValue(0, QStringLiteral("CashAmount"), std::round((dtsMain.value(0, QStringLiteral("CashAmount")).toDouble() + refund) * 100) / 100);
    }
    Dataset header = dtsMain;
    // The card's kind, the amount earning no points and the points spent on gifts travel with an
    // offline sale, so its upload books the card as this save did.
    if (header.rowCount() == 1) {
        header.setValue(0, QStringLiteral("CardKind"), sv.intCardKind);
        header.setValue(0, QStringLiteral("NoPointAmount"), sv.fltNoPointAmount);
        if (header.hasField(kGiftPoints))
            header.setValue(0, kGiftPoints, sv.fltGiftPointsUsed);
    }
    const CardBooking booking{sv.fltNoPointAmount, sv.fltGiftPointsUsed, sv.intCardKind, true};
    const bool ok = SaveSaleOrder(header, dtsDetail, addToShift, booking, Till().blnNetMode);
    if (ok && !header.value(0, kCardCode).toString().isEmpty())
        sv.fltCardPoints += SalePoints(header, booking) - booking.giftPointsUsed;
    return ok;
}

namespace {

// The save itself: the reason it failed ("" when saved), nothing written then.
QString saveSale(const Dataset &dtsMain, const Dataset &dtsDetail, bool addToShift, const CardBooking &booking, bool onServer);

} // namespace

bool SaveSaleOrder(const Dataset &dtsMain, const Dataset &dtsDetail, bool addToShift, const CardBooking &booking, bool onServer)
{
    if (dtsMain.rowCount() >= 2) {
        tellError(QStringLiteral("主表记录有多条，保存失败！"));
        return false;
    }
    const QString failure = saveSale(dtsMain, dtsDetail, addToShift, booking, onServer);
    // A server lost, or a set a restore has taken, is no fault of the sale: it goes on to the
    // till's recovery, which takes the till offline, where the sale is kept for the next upload.
    if (!failure.isEmpty() && onServer)
        PassServerLoss(failure);
    if (!failure.isEmpty())
        tellError(QStringLiteral("保存单据错误！原因：") + failure, QString());
    return failure.isEmpty();
}

namespace {

QString saveSale(const Dataset &dtsMain, const Dataset &dtsDetail, bool addToShift, const CardBooking &booking, bool onServer)
{
    Connection &conn = connectionFor(onServer);
    Connection &local = DMFM().conClient;
    const QString orderNo = dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    const QString shiftNo = Shift().strOnOverOrderNo;
    static const char *const payments[] = {"CashAmount", "CardAmount", "BankCardAmount", "Card1Amount", "WXAmount"};
    // A connected sale reaches the shift in a second commit, on the till's file. Its payments are
    // noted there first, so that a till stopped between the server's commit and its own still
    // counts the sale (SettleShiftPending) once it sees the server has it.
    const bool noted = onServer && addToShift;
    try {
        const QString invalid = CheckSaleOrder(conn, dtsMain, dtsDetail);
        if (!invalid.isEmpty())
            throw UserError(invalid);
        if (noted) {
            SettleShiftPending();
            Transaction note(local);
            local.exec(QStringLiteral("DELETE FROM QTShiftPending WHERE OrderNo=?"), Params{orderNo});
            local.exec(QStringLiteral("INSERT INTO QTShiftPending (OrderNo, ShiftNo, CashAmount, CardAmount, BankCardAmount, Card1Amount, WXAmount) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       Params{orderNo, shiftNo, dtsMain.value(0, QString::fromLatin1(payments[0])).toDouble(),
                              dtsMain.value(0, QString::fromLatin1(payments[1])).toDouble(),
                              dtsMain.value(0, QString::fromLatin1(payments[2])).toDouble(),
                              dtsMain.value(0, QString::fromLatin1(payments[3])).toDouble(),
                              dtsMain.value(0, QString::fromLatin1(payments[4])).toDouble()});
            note.commit();
        }
    } catch (const UserError &e) {
        return e.text();
    }
    try {
        // The till's file takes part only where the sale writes to it: an upload holding its
        // lock while the server waits for another upload's commit would stall both.
        std::optional<ServerWrite> serverWrite;
        std::optional<Transaction> localTx;
        if (onServer)
            serverWrite.emplace(addToShift);
        else
            localTx.emplace(local);
        insertAll(conn, QStringLiteral("QTSaleOrder"), dtsMain);
        insertAll(conn, QStringLiteral("QTSaleOrderDetail"), dtsDetail);
        if (onServer && Options().XSTotal)
            ExecDaySaleTotal(conn, orderNo);
        const QString card = dtsMain.value(0, kCardCode).toString();
        if (!card.isEmpty())
            UpdateCardTotals(conn, dtsMain, booking, onServer);
        TakeBackVoucher(conn, dtsMain, onServer);
        double balance = 0;
        const bool storedValue = !card.isEmpty() && booking.cardKind == 2;
        if (storedValue)
            balance = LoadCardBalance(conn, card);
        if (addToShift) {
            for (const char *f : payments) {
                const double v = dtsMain.value(0, QString::fromLatin1(f)).toDouble();
                if (v != 0)
                    AddShiftAmount(shiftNo, QString::fromLatin1(f), v, true);
            }
        }
        // A sale the till keeps after its connected save went unanswered is booked here: the
        // note of that save goes with it, so that the shift counts it once.
        if (noted || (!onServer && addToShift))
            local.exec(QStringLiteral("DELETE FROM QTShiftPending WHERE OrderNo=?"), Params{orderNo});
        // A sale at the connected till leaves the till's copy of its card as the server holds it;
        // an upload leaves the file alone while its server batch is open.
        if (serverWrite && serverWrite->hasFile() && !booking.uploaded && !card.isEmpty())
            RefreshLocalCard(conn, local, card);
        // Committed only into the set the till logged in to, under no restore (an upload's sale
        // by its batch): a sale written into a set being replaced would be gone with it.
        if (serverWrite)
            serverWrite->commit();
        else
            localTx->commit();
        if (storedValue && addToShift)
            CurrentSale().fltCardBalance = balance;
    } catch (const UserError &e) {
        if (noted) {
            // A commit whose reply was lost may have reached the server: the note stays until the
            // server answers whether it has the sale. A sale it has is saved, and its note books it
            // into the shift; one it has not goes with its note. Unanswered, the next settlement
            // asks again.
            try {
                if (RecordExists(QStringLiteral("QTSaleOrder"), QStringLiteral("OrderNo"), orderNo, true)) {
                    SettleShiftPending();
                    return {};
                }
                local.exec(QStringLiteral("DELETE FROM QTShiftPending WHERE OrderNo=?"), Params{orderNo});
            } catch (const UserError &) {
            }
        }
        return e.text();
    }
    return {};
}

} // namespace

int UploadLocalData(const std::function<bool(const QString &)> &askOldSales, const std::function<void(const QString &)> &progress)
{
    Connection &local = DMFM().conClient;
    // Connected sales cut off before their shift booking count before the shifts go up.
    SettleShiftPending();
    const QDate today = GetServerTime().date();
    const Dataset old = local.query(QStringLiteral("SELECT OrderNo FROM QTSaleORder WHERE OrderDate<? OR OrderDate>=? LIMIT 1"),
                                    Params{dayStart(today), dayStart(today.addDays(1))});
    if (!old.isEmpty() && askOldSales && !askOldSales(QStringLiteral("存在非当天的销售数据，是否上传？")))
        return 0;
    const Dataset sales = local.query(QStringLiteral("SELECT OrderNo FROM QTSaleORder ORDER BY OrderNo"));
    const Dataset shifts = local.query(QStringLiteral("SELECT OrderNo FROM QTOnOverOrder WHERE OverFlag=1 ORDER BY OrderNo"));
    if (progress)
        progress(QStringLiteral("正在上传本地数据到服务器,请稍候.............. \r\n 共：(%1)条销售记录,(%2)条交接班信息")
                     .arg(sales.rowCount())
                     .arg(shifts.rowCount()));
    // Matched by the till's own number: a sale the server already has is never written again, so
    // a run interrupted after the server's commit only finishes the local delete. The server is
    // asked for the numbers it has in batches, not once per sale.
    QSet<QString> onServer;
    constexpr int kBatch = 200;
    for (int from = 0; from < sales.rowCount(); from += kBatch) {
        Params numbers;
        QStringList marks;
        for (int i = from; i < qMin(from + kBatch, sales.rowCount()); ++i) {
            numbers << sales.value(i, QStringLiteral("OrderNo"));
            marks << QStringLiteral("?");
        }
        const Dataset found = DMFM().conServer.query(
            QStringLiteral("SELECT OrderNo FROM QTSaleOrder WHERE OrderNo IN (%1)").arg(marks.join(u',')), numbers);
        for (int r = 0; r < found.rowCount(); ++r)
            onServer.insert(found.value(r, QStringLiteral("OrderNo")).toString());
    }
    int uploaded = 0;
    // Sales go to the server in batches, one server transaction each, every sale under a
    // savepoint of its own: a sale that fails is taken back alone, stays in the file and the batch
    // goes on. The file lets a batch go only after the server has committed it, in one local
    // transaction; a batch whose removal fails stays local and the next upload only removes it.
    std::optional<ServerWrite> batch;
    QStringList done;
    auto flush = [&]() {
        if (batch) {
            batch->commit();
            batch.reset();
        }
        if (done.isEmpty())
            return;
        try {
            Transaction t(local);
            for (const QString &number : std::as_const(done)) {
                local.exec(QStringLiteral("DELETE FROM QTSaleORderDetail WHERE OrderNo=?"), Params{number});
                local.exec(QStringLiteral("DELETE FROM QTSaleORder WHERE OrderNo=?"), Params{number});
            }
            t.commit();
        } catch (const UserError &) {
        }
        done.clear();
    };
    for (int i = 0; i < sales.rowCount(); ++i) {
        const QString number = sales.value(i, QStringLiteral("OrderNo")).toString();
        if (!onServer.contains(number)) {
            const Dataset header = local.query(QStringLiteral("SELECT * FROM QTSaleORder WHERE OrderNo=?"), Params{number});
            const Dataset lines = local.query(QStringLiteral("SELECT * FROM QTSaleORderDetail WHERE OrderNo=? ORDER BY SerialNo"), Params{number});
            CardBooking booking;
            booking.giftPointsUsed = GiftPointsOfOrder(header, QStringLiteral("QTSaleORder"), QStringLiteral("QTSaleORderDetail"), number);
            booking.cardKind = header.toInt(QStringLiteral("CardKind"));
            booking.noPointAmount = header.toDouble(QStringLiteral("NoPointAmount"));
            booking.uploaded = true;
            if (!batch)
                batch.emplace();
            const QString failure = saveSale(header, lines, false, booking, true);
            // Another upload of this till (a second program, a second press) may have sent the
            // sale since the server was asked: it is up, once.
            const auto arrived = [&] {
                try {
                    return RecordExists(QStringLiteral("QTSaleOrder"), QStringLiteral("OrderNo"), number, true);
                } catch (const UserError &) {
                    return false;
                }
            };
            if (!failure.isEmpty() && !arrived()) {
                // A server lost or a set a restore has taken ends the upload: the batch's sales
                // stay in the file for the next one.
                PassServerLoss(failure);
                tellError(QStringLiteral("保存单据错误！原因：") + failure, QString());
                tellHint(QStringLiteral("上传销售单[") + number + QStringLiteral("]失败！"));
                continue;
            }
        }
        done << number;
        ++uploaded;
        if (done.size() >= kBatch)
            flush();
    }
    flush();
    for (int i = 0; i < shifts.rowCount(); ++i) {
        const QString number = shifts.value(i, QStringLiteral("OrderNo")).toString();
        try {
            ServerWrite write;
            if (!RecordExists(QStringLiteral("QTOnOverOrder"), QStringLiteral("OrderNo"), number, true))
                insertAll(write.server(), QStringLiteral("QTOnOverOrder"),
                          local.query(QStringLiteral("SELECT * FROM QTOnOverOrder WHERE OrderNo=?"), Params{number}));
            write.commit();
            local.exec(QStringLiteral("DELETE FROM QTOnOverOrder WHERE OrderNo=?"), Params{number});
        } catch (const UserError &e) {
            PassServerLoss(e.text());
            tellError(QStringLiteral("上传交接班信息单[") + number + QStringLiteral("]失败！原因：") + e.text(), QString());
        }
    }
    return uploaded;
}

} // namespace tavro::pos

namespace tavro::pos {

bool TopUpCard(const QString &cardCode, double before, double paid, double bonus)
{
    if (paid == 0)
        return true;
    Connection &server = DMFM().conServer;
    Connection &local = DMFM().conClient;
    const double credit = paid + bonus;
    try {
        for (const auto &[caption, amount] : {std::pair{QStringLiteral("冲值金额"), paid}, std::pair{QStringLiteral("赠送金额"), bonus}}) {
            if (const QString fault = services::FigureRangeFault(caption, amount, {0}); !fault.isEmpty())
                throw UserError(fault);
        }
        ServerWrite write(true);
        // Drawn inside the transaction so two tills cannot take one number.
        server.lockKeyDraw(QStringLiteral("QTAddCardAmount"));
        QString number;
        NextCodeInTable(QStringLiteral("QTAddCardAmount"), QStringLiteral("AddCardNo"), 6, number);
        if (number.isEmpty())
            throw UserError(QStringLiteral("表序号超过6位"));
        server.exec(QStringLiteral("INSERT INTO QTAddCardAmount (AddCardNo, CardsCode, AddDate, Operator, EndAmount, Amount, InAmount, GiveAmount) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    Params{number, cardCode, QDateTime::currentDateTime(), Till().strCashierName, before, credit, paid, bonus});
        services::AddCardBalance(server, cardCode, credit);
        local.exec(QStringLiteral("UPDATE QTCards SET Amount=%1 WHERE CardsCode=?").arg(db::moneyOnGridSql(QStringLiteral("COALESCE(Amount,0)+?"))),
                   Params{credit, cardCode});
        RefreshLocalCard(server, local, cardCode);
        write.commit();
    } catch (const UserError &e) {
        PassServerLoss(e.text(), kTopUpNotDone);
        tellError(QStringLiteral("冲减积分失败！原因：") + e.text(), QString());
        return false;
    }
    return true;
}

bool AdjustCardPoints(const QString &cardCode, double before, double points)
{
    if (points == 0)
        return true;
    Connection &server = DMFM().conServer;
    Connection &local = DMFM().conClient;
    try {
        if (const QString fault = services::FigureRangeFault(QStringLiteral("积分"), points); !fault.isEmpty())
            throw UserError(fault);
        // One transaction for the record and both copies of the card, and a new change number, so
        // that the other tills download the new points.
        ServerWrite write(true);
        server.lockKeyDraw(QStringLiteral("QTAddCardPoint"));
        QString number;
        NextCodeInTable(QStringLiteral("QTAddCardPoint"), QStringLiteral("AddCardNo"), 6, number);
        if (number.isEmpty())
            throw UserError(QStringLiteral("表序号超过6位"));
        server.exec(QStringLiteral("INSERT INTO QTAddCardPoint (AddCardNo, CardsCode, AddDate, Operator, EndPoint, Point) VALUES (?, ?, GetDate(), ?, ?, ?)"),
                    Params{number, cardCode, Till().strCashierName, before, points});
        server.exec(QStringLiteral("UPDATE QTCards SET DownLogNo=?, PointTotal=COALESCE(PointTotal,0)+? WHERE CardsCode=?"),
                    Params{services::NextDownLogNo(server, QStringLiteral("QTCards")), points, cardCode});
        local.exec(QStringLiteral("UPDATE QTCards SET PointTotal=COALESCE(PointTotal,0)+? WHERE CardsCode=?"), Params{points, cardCode});
        RefreshLocalCard(server, local, cardCode);
        write.commit();
    } catch (const UserError &e) {
        PassServerLoss(e.text(), kPointsNotDone);
        tellError(QStringLiteral("冲减积分失败！原因：") + e.text(), QString());
        return false;
    }
    return true;
}

QString BookPointsForVoucher(Connection &server, const QString &cardCode, const QString &voucherCode, double amount, const QString &memo,
                             bool reusableVouchers)
{
    // Each row is changed only while it may be: the card while it holds the points, the voucher
    // while it was not given before. A refusal leaves the caller's transaction to be rolled back.
    if (server.exec(QStringLiteral("UPDATE QTCards SET DownLogNo=?, PointTotal=PointTotal-?, Memo=COALESCE(Memo,'')||? WHERE CardsCode=? AND %1")
                        .arg(db::pointsReachSql(QStringLiteral("PointTotal"), QStringLiteral("?"))),
                    Params{services::NextDownLogNo(server, QStringLiteral("QTCards")), amount, memo + voucherCode, cardCode, amount})
        == 0)
        return kShortOfPoints;
    QString sql = QStringLiteral("UPDATE QTVoucher SET DownLogNo=?, IsExChange=COALESCE(IsExChange,0)+1, IsBack='0', Memo=COALESCE(Memo,'')||? "
                                 "WHERE VoucherCode=?");
    if (!reusableVouchers)
        sql += QStringLiteral(" AND COALESCE(IsExChange,0)=0 AND COALESCE(IsBack,'0')='0'");
    if (server.exec(sql, Params{services::NextDownLogNo(server, QStringLiteral("QTVoucher")), memo + cardCode, voucherCode}) == 0)
        return QStringLiteral("没有找到该礼卷号或该号码已收回或已过期，请检查！");
    return {};
}

bool ExchangePointsForVoucher(const QString &cardCode, const QString &voucherCode, double amount)
{
    if (!Till().blnNetMode) {
        tellHint(QStringLiteral("积分兑换现金必须在连网模式下进行！"));
        return false;
    }
    SaleValues &sv = CurrentSale();
    const QString shortOfPoints = QStringLiteral("对不起，您积分点不够，您需要积分") + numberToText(amount) + QStringLiteral(" 才可兑换！");
    if (!db::PointsReach(sv.fltCardPoints, amount)) {
        tellHint(shortOfPoints);
        return false;
    }
    Connection &server = DMFM().conServer;
    Connection &local = DMFM().conClient;
    QString refusal;
    try {
        ServerWrite write(true);
        const QString day = QStringLiteral(" 兑") + GetServerTime().toString(QStringLiteral("yy/MM/dd"));
        refusal = BookPointsForVoucher(server, cardCode, voucherCode, amount, day, Options().pCanExChangeVoucher);
        if (refusal == kShortOfPoints)
            refusal = shortOfPoints;
        if (refusal.isEmpty()) {
            local.exec(QStringLiteral("UPDATE QTCards SET PointTotal=COALESCE(PointTotal,0)-? WHERE CardsCode=?"), Params{amount, cardCode});
            RefreshLocalCard(server, local, cardCode);
            write.commit();
        }
    } catch (const UserError &e) {
        PassServerLoss(e.text(), kVoucherNotDone);
        tellError(QStringLiteral("积分兑换失败！原因：") + e.text(), QString());
        return false;
    }
    if (!refusal.isEmpty()) {
        tellHint(refusal);
        return false;
    }
    sv.fltCardPoints -= amount;
    tellHint(QStringLiteral("兑换成功！"));
    return true;
}

} // namespace tavro::pos
