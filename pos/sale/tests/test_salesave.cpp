// Saving sales and uploading offline ones against both server engines: card points and stored
// value, voucher take-back, shift amounts, one transaction per save (a failure at any statement
// leaves nothing), and the upload that sends each offline sale exactly once.
#include "saletest.h"
#include "tavro/pos/serverwrite.h"

#include "tavro/database/accountdb.h"
#include "tavro/pos/cardissue.h"
#include "tavro/pos/salelookups.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/shift.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/test/forkedchild.h"
#include "tavro/test/programfolder.h"

#include <QCoreApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <thread>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

class SaleSaveTest : public SaleTest {
protected:
    // A sale of the goods lines (code, quantity, price) paid in cash unless told otherwise.
    void ring(const QList<std::pair<QString, double>> &lines, double price = 0)
    {
        for (const auto &l : lines)
            ASSERT_TRUE(sale.AddGoods(l.first, QString(), false, 100, price, l.second));
        sale.RecalcSaleTotals();
        sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
    }
    Dataset card(const QString &code, Connection &c)
    {
        return c.query(QStringLiteral("SELECT TotalSaleAmount, TotalSaleCount, PointTotal, Amount FROM QTCards WHERE CardsCode=?"), Params{code});
    }
    // Everything a save or an upload may change, as text.
    QString state(Connection &c, bool withShift)
    {
        QString s;
        const char *queries[] = {
            "SELECT OrderNo, RealAmount, CardCode FROM QTSaleOrder ORDER BY OrderNo",
            "SELECT OrderNo, SerialNo, GoodsNo, Quantity, Amount FROM QTSaleOrderDetail ORDER BY OrderNo, SerialNo",
            "SELECT CardsCode, TotalSaleAmount, TotalSaleCount, PointTotal, Amount FROM QTCards ORDER BY CardsCode",
            "SELECT VoucherCode, IsBack FROM QTVoucher ORDER BY VoucherCode",
        };
        for (const char *q : queries) {
            const Dataset d = c.query(QString::fromLatin1(q));
            for (int r = 0; r < d.rowCount(); ++r) {
                for (int f = 0; f < d.fieldCount(); ++f)
                    s += d.value(r, f).toString() + u'|';
                s += u'\n';
            }
        }
        if (withShift) {
            const Dataset sh = local().query(QStringLiteral("SELECT SaleAmount, CashAmount, WXAmount, OverAmount FROM QTOnOverOrder ORDER BY OrderNo"));
            for (int r = 0; r < sh.rowCount(); ++r)
                for (int f = 0; f < sh.fieldCount(); ++f)
                    s += sh.value(r, f).toString() + u'|';
        }
        return s;
    }
    void goOffline()
    {
        Till().blnNetMode = false;
    }
    // What the child till's sale needs: goods A on both sides with 1000 in stock (it posts stock
    // with each sale) and member card M on both sides.
    void stockForChildTill()
    {
        addGoods(QStringLiteral("A"), 50);
        addCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100);
        addCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 0, 0, &local());
        local().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, SRefPrice, CSOptions) VALUES ('A', 'A', 'a', 50, 0)"));
        openingStock(QStringLiteral("A"), 1000);
    }
};

TEST_P(SaleSaveTest, CardPointsFollowTheAmountDueTheOptionsAndTheGifts)
{
    addGoods(QStringLiteral("A"), 100);
    const struct {
        const char *name;
        double perPoint;
        double realAmount;
        double noPoint, giftPoints;
        int kind;
        double cardAmount;
        double points, total, storedAfter;
        double pointsBefore = 0;
    } cases[] = {
        {"plain", 1, 100, 0, 0, 1, 0, 100, 100, 500},
        {"after a gift of 30", 1, 100, 0, 30, 1, 0, 100, 100, 500, 30},
        {"return", 1, -50, 0, 0, 1, 0, -50, -50, 500},
        {"PerJFAmount 0 counts as 1", 0, 100, 0, 0, 1, 0, 100, 100, 500},
        {"PerJFAmount 2", 2, 100, 0, 0, 1, 0, 50, 100, 500},
        {"special line earns none", 1, 100, 40, 0, 1, 0, 60, 100, 500},
        {"stored value pays 80", 1, 100, 0, 0, 2, 80, 100, 100, 420},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString code = QStringLiteral("K%1").arg(++n);
        addCard(code, QStringLiteral("固定折扣"), 100, c.pointsBefore, 500);
        sale.NewSale();
        attachCard(code, QStringLiteral("固定折扣"), 100, c.kind);
        CurrentSale().fltCardPoints = c.pointsBefore;
        // A return takes one piece back at its price.
        ASSERT_TRUE(sale.AddGoods(QStringLiteral("A"), QString(), false, 100, std::abs(c.realAmount), c.realAmount < 0 ? -1 : 1));
        sale.RecalcSaleTotals();
        Options().PerJFAmount = c.perPoint;
        CurrentSale().fltNoPointAmount = c.noPoint;
        CurrentSale().fltGiftPointsUsed = c.giftPoints;
        sale.dtsMain.setValue(0, QStringLiteral("RealAmount"), c.realAmount);
        sale.dtsMain.setValue(0, QStringLiteral("CardAmount"), c.cardAmount);
        sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), c.realAmount - c.cardAmount);
        ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true)) << c.name << hints.join(u'\n').toStdString();
        const Dataset k = card(code, server());
        EXPECT_DOUBLE_EQ(k.toDouble(QStringLiteral("PointTotal")), c.points) << c.name;
        EXPECT_DOUBLE_EQ(k.toDouble(QStringLiteral("TotalSaleAmount")), c.total) << c.name;
        EXPECT_EQ(k.toInt(QStringLiteral("TotalSaleCount")), 1) << c.name;
        EXPECT_DOUBLE_EQ(k.toDouble(QStringLiteral("Amount")), c.storedAfter) << c.name;
        EXPECT_DOUBLE_EQ(CurrentSale().fltCardPoints, c.points) << c.name;
        if (c.kind == 2)
            EXPECT_DOUBLE_EQ(CurrentSale().fltCardBalance, c.storedAfter);
        EXPECT_GT(server().scalar(QStringLiteral("SELECT DownLogNo FROM QTCards WHERE CardsCode=?"), Params{code}).toInt(), 0);
    }
    Options() = TillOptions();
}

// Points given for gifts must still be on the card when the sale is saved: another till may have
// spent them since the card was read. An uploaded sale has happened and is booked as it was.
TEST_P(SaleSaveTest, GiftPointsAreTakenOnlyWhileTheCardHoldsThem)
{
    addGoods(QStringLiteral("A"), 100);
    local().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, SRefPrice) VALUES ('A', 'A', 'a', 100)"));
    const struct {
        const char *what;
        int kind;
        double onServer;
        bool saved;
        double pointsAfter;
    } cases[] = {
        {"member card, points there", 1, 60, true, 100},
        {"member card, spent meanwhile", 1, 59, false, 59},
        {"stored-value card, spent meanwhile", 2, 10, false, 10},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString code = QStringLiteral("G%1").arg(++n);
        addCard(code, QStringLiteral("积分兑换礼品"), 100, c.onServer, 500);
        sale.NewSale();
        ClearCurrentSale();
        attachCard(code, QStringLiteral("积分兑换礼品"), 100, c.kind);
        CurrentSale().fltCardPoints = 100;   // as read when the card was entered
        CurrentSale().fltGiftPointsUsed = 60;
        ring({{QStringLiteral("A"), 1}});
        const QString before = state(server(), true);
        EXPECT_EQ(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true), c.saved) << c.what;
        EXPECT_DOUBLE_EQ(card(code, server()).toDouble(QStringLiteral("PointTotal")), c.pointsAfter) << c.what;
        if (!c.saved) {
            EXPECT_EQ(hints.last(), QStringLiteral("保存单据错误！原因：积分点不够！")) << c.what;
            EXPECT_EQ(state(server(), true), before) << c.what;
        }
    }
    // Rung up offline with the till's copy holding the points, uploaded after the server's
    // points went elsewhere: the sale goes up all the same.
    addCard(QStringLiteral("GO"), QStringLiteral("积分兑换礼品"), 100, 0, 500);
    addCard(QStringLiteral("GO"), QStringLiteral("积分兑换礼品"), 100, 100, 500, &local());
    goOffline();
    sale.NewSale();
    ClearCurrentSale();
    attachCard(QStringLiteral("GO"), QStringLiteral("积分兑换礼品"), 100, 1);
    CurrentSale().fltCardPoints = 100;
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("A"), QString(), true, 100, 0, 1));   // the gift line, 100 points
    CurrentSale().fltGiftPointsUsed = 100;
    ring({{QStringLiteral("A"), 1}});
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    Till().blnNetMode = true;
    EXPECT_EQ(UploadLocalData([](const QString &) { return true; }), 1);
    EXPECT_DOUBLE_EQ(card(QStringLiteral("GO"), server()).toDouble(QStringLiteral("PointTotal")), 0);
}

TEST_P(SaleSaveTest, StoredValueNeverGoesBelowZeroAndAFailedSaveLeavesNothing)
{
    addGoods(QStringLiteral("A"), 100);
    addCard(QStringLiteral("V"), QStringLiteral("固定折扣"), 100, 0, 50);
    attachCard(QStringLiteral("V"), QStringLiteral("固定折扣"), 100, 2);
    ring({{QStringLiteral("A"), 1}});
    sale.dtsMain.setValue(0, QStringLiteral("CardAmount"), 80.0);
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), 20.0);
    const QString before = state(server(), true);
    EXPECT_FALSE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    EXPECT_EQ(hints.last(), QStringLiteral("保存单据错误！原因：储值卡余额不足！"));
    EXPECT_EQ(state(server(), true), before);
}

// A connected sale commits only into the set the till logged in to, under no restore: where a
// restore holds the set (the till's session not yet ended), or replaced it since the login, the
// save writes nothing, on the server nor in the till's shift, and goes on as a lost server, for the
// till to keep the sale offline.
TEST_P(SaleSaveTest, AConnectedSaleIsNeverCommittedIntoASetARestoreHoldsOrReplaced)
{
    addGoods(QStringLiteral("A"), 100);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const QString set = server().currentDatabase();
    const struct Case {
        const char *name;
        bool held;   // held by a restore on another computer now, else replaced since the login
    } cases[] = {{"held", true}, {"replaced", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(connectTill());
        ring({{QStringLiteral("A"), 1}});
        sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), 100.0);
        // This process holds the restore's lock for the other computer, "office-2".
        db::holdSetForRestore(*conn, set);
        conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName='office-2', ProcessId=1 WHERE DBName=?"), Params{set.toLower()});
        if (!c.held) {
            db::noteSetReplaced(*conn, set);
            conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName=?, ProcessId=? WHERE DBName=?"),
                       Params{QString::fromLocal8Bit(host).left(100), QCoreApplication::applicationPid(), set.toLower()});
            db::releaseSetFromRestore(*conn, set);
        }
        const QString before = state(server(), true);
        const double shiftCash = local().scalar(QStringLiteral("SELECT COALESCE(CashAmount,0) FROM QTOnOverOrder")).toDouble();
        try {
            SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true);
            ADD_FAILURE() << "saved into the set";
        } catch (const DbError &e) {
            EXPECT_THAT(e.text().toStdString(), ::testing::HasSubstr(c.held ? "（计算机 office-2，进程 1）恢复数据，与它的连接已断开" : "已被其他程序恢复数据"));
        }
        EXPECT_EQ(state(server(), true), before);
        EXPECT_DOUBLE_EQ(local().scalar(QStringLiteral("SELECT COALESCE(CashAmount,0) FROM QTOnOverOrder")).toDouble(), shiftCash);
        EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTShiftPending")).toInt(), 0);
        if (c.held) {
            conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName=?, ProcessId=? WHERE DBName=?"),
                       Params{QString::fromLocal8Bit(host).left(100), QCoreApplication::applicationPid(), set.toLower()});
            db::releaseSetFromRestore(*conn, set);
        }
        sale.NewSale();
    }
}

// Every write of the till but a sale keeps nothing beside a restore that holds the set (the
// till's session not yet ended): the set and the till's copy stay as they were, and the write goes
// on to the till's recovery with its door's own words that nothing was done, before why.
TEST_P(SaleSaveTest, EveryOtherWriteBesideARestoreKeepsNothingAndSaysSoInItsOwnWords)
{
    ASSERT_TRUE(connectTill());
    for (Connection *c : {&server(), &local()}) {
        addCard(QStringLiteral("S9"), QStringLiteral("积分兑换礼品"), 100, 100, 500, c);
        c->exec(QStringLiteral("UPDATE QTCards SET CardType='储值卡' WHERE CardsCode='S9'"));
    }
    const QDate today = GetServerTime().date();
    server().exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, BeginDate, EndDate, IsBack) VALUES ('V40', 'V40', 40, ?, ?, '0')"),
                  Params{QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(0, 0))});
    CurrentSale().fltCardPoints = 100;
    Till().strCashierNo = QStringLiteral("C01");
    addGoods(QStringLiteral("Q"), 100, {{QStringLiteral("SalesType"), 2}, {QStringLiteral("SalesPrice"), 50}, {QStringLiteral("SalesQty"), 5},
                                        {QStringLiteral("FinishSaleQty"), 1}});
    const auto state = [&] {
        QStringList s;
        for (const char *sql : {"SELECT COUNT(*) FROM QTAddCardAmount", "SELECT COUNT(*) FROM QTAddCardPoint", "SELECT COUNT(*) FROM QTCards",
                                "SELECT Amount || '/' || PointTotal || '/' || COALESCE(Password,'') FROM QTCards WHERE CardsCode='S9'",
                                "SELECT COALESCE(IsExChange,0) FROM QTVoucher WHERE VoucherCode='V40'", "SELECT COUNT(*) FROM QTPos",
                                "SELECT Password FROM QTCashier WHERE CashierNo='C01'"})
            s << server().scalar(QString::fromLatin1(sql)).toString();
        for (const char *sql : {"SELECT Amount || '/' || PointTotal || '/' || COALESCE(Password,'') FROM QTCards WHERE CardsCode='S9'",
                                "SELECT COALESCE(PosNo,0) FROM QTBill WHERE BillName='SaleOrder'"})
            s << local().scalar(QString::fromLatin1(sql)).toString();
        return s.join(u'|');
    };
    Dataset issue = server().query(QStringLiteral("SELECT * FROM QTCards WHERE 1=2"));
    issue.append();
    issue.setValue(QStringLiteral("CardsCode"), QStringLiteral("N1"));
    const struct Door {
        const char *name;
        QString nothingDone;
        std::function<void()> write;
    } doors[] = {
        {"a top-up", kTopUpNotDone, [] { TopUpCard(QStringLiteral("S9"), 500, 100, 20); }},
        {"a points adjustment", kPointsNotDone, [] { AdjustCardPoints(QStringLiteral("S9"), 100, -30); }},
        {"a voucher for points", kVoucherNotDone, [] { ExchangePointsForVoucher(QStringLiteral("S9"), QStringLiteral("V40"), 40); }},
        {"a card's password", kCardPasswordNotDone, [] { ChangeCardPassword(QStringLiteral("S9"), QString(), QStringLiteral("n"), QStringLiteral("n")); }},
        {"a card's issue", kCardNotIssued, [&] { IssueCard(issue, QStringLiteral("p")); }},
        {"the cashier's password", kCashierPasswordNotDone, [] { ChangeCashierPassword(QStringLiteral("pw"), QStringLiteral("n"), QStringLiteral("n")); }},
        {"the till's registration", kTillNotRegistered, [] { ClaimTillNumber(DMFM().conServer, DMFM().conClient, QStringLiteral("01")); }},
    };
    // This process holds the restore's lock for the other computer, "office-2".
    const QString set = server().currentDatabase();
    db::holdSetForRestore(*conn, set);
    conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName='office-2', ProcessId=1 WHERE DBName=?"), Params{set.toLower()});
    const QString before = state();
    for (const Door &door : doors) {
        SCOPED_TRACE(door.name);
        try {
            door.write();
            ADD_FAILURE() << "written beside the restore";
        } catch (const WriteRefused &e) {
            EXPECT_EQ(e.nothingDone(), door.nothingDone);
            EXPECT_EQ(e.text(), door.nothingDone + u'\r' + QStringLiteral("帐套“%1”正在被%2（计算机 office-2，进程 1）恢复数据，与它的连接已断开。").arg(set, QCoreApplication::applicationName()));
        }
        EXPECT_EQ(state(), before);
    }
    // A scan of a quantity special counts its piece through the writer too: refused, it counts
    // nothing and adds no line, and goes on to the recovery as a sale's write does.
    sale.NewSale();
    EXPECT_THROW(sale.AddGoods(QStringLiteral("Q")), DbError);
    EXPECT_EQ(sale.dtsDetail.rowCount(), 0);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT FinishSaleQty FROM JBGoods WHERE GoodsNo='Q'")).toDouble(), 1);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName=?, ProcessId=? WHERE DBName=?"),
               Params{QString::fromLocal8Bit(host).left(100), QCoreApplication::applicationPid(), set.toLower()});
    db::releaseSetFromRestore(*conn, set);
}

// A connected sale whose commit reached the server while its answer did not (the server has its
// number when the till asks) is saved: not told as failed, and counted once in the shift.
TEST_P(SaleSaveTest, AConnectedSaleTheServerHasDespiteAnErrorIsSavedOnce)
{
    addGoods(QStringLiteral("A"), 100);
    ASSERT_TRUE(connectTill());
    ring({{QStringLiteral("A"), 1}});
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), 100.0);
    const auto cash = [&] { return local().scalar(QStringLiteral("SELECT COALESCE(CashAmount,0) FROM QTOnOverOrder")).toDouble(); };
    const double before = cash();
    // The sale as its commit left it on the server, the till none the wiser.
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, false, CardBooking{}, true));
    hints.clear();
    EXPECT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    EXPECT_TRUE(hints.isEmpty()) << hints.join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(cash(), before + 100);
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTShiftPending")).toInt(), 0);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(), 1);
}

TEST_P(SaleSaveTest, ShiftFiguresAndVoucherTakeBack)
{
    server().exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, IsBack) VALUES ('1', 'Q100', 10, '0')"));
    addGoods(QStringLiteral("A"), 100);
    local().exec(QStringLiteral("UPDATE QTOnOverOrder SET OnBoxAmount=200, OverAmount=200"));
    ring({{QStringLiteral("A"), 1}});
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), 50.0);
    sale.dtsMain.setValue(0, QStringLiteral("WXAmount"), 40.0);
    sale.dtsMain.setValue(0, QStringLiteral("Card1Amount"), 10.0);
    sale.dtsMain.setValue(0, QStringLiteral("CardNo1"), QStringLiteral("Q100"));
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    AddShiftAmount(Shift().strOnOverOrderNo, QStringLiteral("GetAmount"), 50, false);
    const Dataset sh = local().query(QStringLiteral("SELECT * FROM QTOnOverOrder"));
    EXPECT_DOUBLE_EQ(sh.toDouble(QStringLiteral("SaleAmount")), 100);
    EXPECT_DOUBLE_EQ(sh.toDouble(QStringLiteral("CashAmount")), 50);
    EXPECT_DOUBLE_EQ(sh.toDouble(QStringLiteral("WXAmount")), 40);
    EXPECT_DOUBLE_EQ(sh.toDouble(QStringLiteral("Card1Amount")), 10);
    EXPECT_DOUBLE_EQ(sh.toDouble(QStringLiteral("OverAmount")), 200);   // 200 + 50 - 50
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT IsBack FROM QTVoucher WHERE VoucherCode='Q100'")).toString(), QStringLiteral("1"));
    // Two header records are refused before anything is written.
    Dataset two = sale.dtsMain;
    two.append();
    two.post();
    EXPECT_FALSE(SaveSaleOrder(two, sale.dtsDetail, true));
    EXPECT_EQ(hints.last(), QStringLiteral("主表记录有多条，保存失败！"));
}

// A sale's amount and the shift's figures are sums of money: stored on the money grid, so a sale
// of 33.3 and 96.6 keeps 129.9 (not 129.89999999999998), and a shift at 0.1 that takes 0.2
// holds 0.3, connected and offline alike.
TEST_P(SaleSaveTest, ASalesAmountAndItsShiftsFiguresAreStoredOnTheMoneyGrid)
{
    for (Connection *c : {&server(), &local()}) {
        addGoods(QStringLiteral("P1"), 33.3, {}, c);
        addGoods(QStringLiteral("P2"), 96.6, {}, c);
        addGoods(QStringLiteral("P3"), 0.2, {}, c);
    }
    for (const bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected" : "offline");
        Till().blnNetMode = connected;
        Connection &where = connected ? server() : local();
        local().exec(QStringLiteral("UPDATE QTOnOverOrder SET SaleAmount=0.1, CashAmount=0.1, OnBoxAmount=0, GetAmount=0"));
        sale.NewSale();
        ring({{QStringLiteral("P1"), 1}, {QStringLiteral("P2"), 1}});
        const QString first = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
        ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, false));
        sale.NewSale();
        ring({{QStringLiteral("P3"), 1}});
        ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
        for (const char *column : {"Amount", "RealAmount"})
            EXPECT_EQ(where.scalar(QStringLiteral("SELECT %1 FROM QTSaleOrder WHERE OrderNo=?").arg(QLatin1String(column)), Params{first}).toDouble(), 129.9)
                << column;
        const Dataset shift = local().query(QStringLiteral("SELECT SaleAmount, CashAmount, OverAmount FROM QTOnOverOrder"));
        for (int f = 0; f < shift.fieldCount(); ++f)
            EXPECT_EQ(shift.value(0, f).toDouble(), 0.3) << shift.fieldNames().value(f).toStdString();
    }
    Till().blnNetMode = true;
    UploadLocalData();
}

TEST_P(SaleSaveTest, AFailureAtAnyStatementOfASaveLeavesNoTraceOnEitherSide)
{
    addGoods(QStringLiteral("A"), 100);
    addGoods(QStringLiteral("B"), 50);
    addCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 10, 300);
    server().exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, IsBack) VALUES ('1', 'Q1', 10, '0')"));
    for (const bool online : {true, false}) {
        if (!online) {
            goOffline();
            // The till's copy as the connected sales left it, put back to the card's start.
            local().exec(QStringLiteral("DELETE FROM QTCards"));
            addCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 10, 300, &local());
            local().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, SRefPrice) VALUES ('A', 'A', 'a', 100), ('B', 'B', 'b', 50)"));
        }
        Connection &target = online ? server() : local();
        const int salesBefore = target.scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt();
        int saves = 0;
        for (int failAt = 1;; ++failAt) {
            ASSERT_LT(failAt, 60);
            bool hitAny = false;
            for (Connection *side : {&server(), &local()}) {
                sale.NewSale();
                attachCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 2);
                ring({{QStringLiteral("A"), 2}, {QStringLiteral("B"), 1}});
                sale.dtsMain.setValue(0, QStringLiteral("CardAmount"), 10.0);
                sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), 230.0);
                sale.dtsMain.setValue(0, QStringLiteral("CardNo1"), QStringLiteral("Q1"));
                sale.dtsMain.setValue(0, QStringLiteral("Card1Amount"), 10.0);
                const QString beforeTarget = state(target, true);
                const QString beforeServer = state(server(), false);
                const int count = side->statementCount();
                side->failStatementAt(failAt);
                const bool saved = SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true);
                side->failStatementAt(0);
                const bool hit = side->statementCount() - count >= failAt;
                hitAny = hitAny || hit;
                EXPECT_EQ(saved, !hit) << (online ? "online" : "offline") << " statement " << failAt;
                if (!saved) {
                    EXPECT_EQ(state(target, true), beforeTarget) << (online ? "online" : "offline") << " statement " << failAt;
                    EXPECT_EQ(state(server(), false), beforeServer);
                } else {
                    ++saves;
                }
            }
            if (!hitAny)
                break;
        }
        const Dataset k = card(QStringLiteral("M"), target);
        EXPECT_DOUBLE_EQ(k.toDouble(QStringLiteral("Amount")), 300 - 10.0 * saves);
        EXPECT_DOUBLE_EQ(k.toDouble(QStringLiteral("PointTotal")), 10 + 250.0 * saves);
        EXPECT_EQ(target.scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(), salesBefore + saves);
        EXPECT_GT(saves, 0);
    }
}

TEST_P(SaleSaveTest, SalesPostedToStockAtOnceWhenTheTillSaysSo)
{
    addGoods(QStringLiteral("A"), 100);
    addGoods(QStringLiteral("ZS001"), 0);
    addCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 0, 0);
    openingStock(QStringLiteral("A"), 3);
    const auto stock = [&] {
        return QStringLiteral("%1/%2")
            .arg(server().scalar(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE StoreNo='S01' AND GoodsNo='A'")).toDouble())
            .arg(server().scalar(QStringLiteral("SELECT Quantity FROM CKCurrStoreCS WHERE StoreNo='S01' AND GoodsNo='A' AND ColorNo='001' "
                                                "AND SizeNo='001'"))
                     .toDouble());
    };
    const auto allowNegative = [&](bool on) {
        server().exec(QStringLiteral("UPDATE msdb.AccountInfo SET MinusStorage=? WHERE LOWER(DBName)=?"),
                      Params{on ? 1 : 0, server().currentDatabase().toLower()});
    };
    Options().XSTotal = true;
    // Sold: out of the till's store, goods and cell alike; the rebate pseudo goods has no stock.
    // The sale's stock is marked as posted (its money is left to the day close), and a second
    // run changes nothing.
    allowNegative(false);
    ring({{QStringLiteral("A"), 2}});
    sale.AddGoods(QStringLiteral("ZS001"), QString(), false, 100, 5, 1);
    sale.RecalcSaleTotals();
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true)) << hints.join(u'\n').toStdString();
    EXPECT_EQ(stock(), QStringLiteral("1/1"));
    EXPECT_TRUE(server().query(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='ZS001'")).isEmpty());
    const QString first = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT StockFlag FROM QTSaleOrder WHERE OrderNo=?"), Params{first}).toInt(), 1);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT TotalFlag FROM QTSaleOrder WHERE OrderNo=?"), Params{first}).toInt(), 0);
    {
        Transaction t(server());
        ExecDaySaleTotal(server(), first);
        t.commit();
    }
    EXPECT_EQ(stock(), QStringLiteral("1/1"));

    // More than the store holds while the account set refuses negative stock: the save fails
    // naming the goods and leaves no sale, no card booking and no shift amount.
    sale.NewSale();
    attachCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 1);
    ring({{QStringLiteral("A"), 2}});
    const QString before = state(server(), true);
    hints.clear();
    EXPECT_FALSE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    EXPECT_EQ(hints, QStringList{QStringLiteral("保存单据错误！原因：商品\"货A\" 的出库数量可能使库存变为负数！\n\n如果允许负库存，请在帐套参数中设置。")});
    EXPECT_EQ(state(server(), true), before);
    EXPECT_EQ(stock(), QStringLiteral("1/1"));

    // Allowed: the same sale goes through and the stock goes below zero; a return brings it back.
    allowNegative(true);
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    EXPECT_EQ(stock(), QStringLiteral("-1/-1"));
    allowNegative(false);
    sale.NewSale();
    ring({{QStringLiteral("A"), -3}});
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    EXPECT_EQ(stock(), QStringLiteral("2/2"));
    Options() = TillOptions();
}

TEST_P(SaleSaveTest, UploadSendsEachOfflineSaleExactlyOnceThroughAnyInterruption)
{
    addGoods(QStringLiteral("A"), 100);
    addCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 0, 0);
    addCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 0, 0, &local());
    local().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, SRefPrice) VALUES ('A', 'A', 'a', 100)"));
    // Each round: two offline sales (one on the card) and a closed shift; the upload fails at
    // its nth statement on one side, then runs again as the cashier would. Every sale and shift
    // ends on the server once, the card booked once, nothing left in the file.
    int round = 0;
    for (int failAt = 1;; ++failAt) {
        ASSERT_LT(failAt, 100);
        bool hitAny = false;
        for (Connection *side : {&server(), &local()}) {
            ++round;
            goOffline();
            for (int i = 0; i < 2; ++i) {
                sale.NewSale();
                if (i == 0)
                    attachCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 1);
                ring({{QStringLiteral("A"), 1}});
                ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
            }
            CloseShift();
            ASSERT_TRUE(OpenShift(0));
            Till().blnNetMode = true;

            const int before = side->statementCount();
            side->failStatementAt(failAt);
            try {
                UploadLocalData();
            } catch (const UserError &) {
            }
            side->failStatementAt(0);
            const bool hit = side->statementCount() - before >= failAt;
            hitAny = hitAny || hit;
            UploadLocalData();
            hints.clear();
            EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(), 2 * round) << failAt;
            EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrderDetail")).toInt(), 2 * round) << failAt;
            EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTOnOverOrder")).toInt(), round) << failAt;
            const Dataset k = card(QStringLiteral("M"), server());
            EXPECT_DOUBLE_EQ(k.toDouble(QStringLiteral("PointTotal")), 100.0 * round) << failAt;
            EXPECT_EQ(k.toInt(QStringLiteral("TotalSaleCount")), round) << failAt;
            EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder")).toInt(), 0) << failAt;
            EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORderDetail")).toInt(), 0) << failAt;
            EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTOnOverOrder WHERE OverFlag=1")).toInt(), 0) << failAt;
            if (HasFailure())
                return;
        }
        if (!hitAny)
            break;
    }
}

// The routines behind the till's number prompts refuse a figure out of its field whoever calls
// them, and write nothing: the shift's float, a top-up, a points booking, a new card.
TEST_P(SaleSaveTest, TheRoutinesBehindTheNumberPromptsRefuseFiguresOutOfTheirField)
{
    addCard(QStringLiteral("V"), QStringLiteral("固定折扣"), 100, 10, 50);
    addCard(QStringLiteral("V"), QStringLiteral("固定折扣"), 100, 10, 50, &local());
    // The card's opening value came through a top-up of its own.
    const int topUpsBefore = server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount")).toInt();
    const QString shiftBefore = Shift().strOnOverOrderNo;
    EXPECT_FALSE(OpenShift(1e20));
    EXPECT_EQ(hints, QStringList{QStringLiteral("“钱箱金额”的值“1e+20”超出了范围，不能超过99999999！")});
    EXPECT_EQ(Shift().strOnOverOrderNo, shiftBefore);
    hints.clear();
    EXPECT_FALSE(TopUpCard(QStringLiteral("V"), 50, 100, -20));
    EXPECT_FALSE(AdjustCardPoints(QStringLiteral("V"), 10, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(hints, (QStringList{QStringLiteral("冲减积分失败！原因：“赠送金额”的值“-20”不能小于0！"),
                                  QStringLiteral("冲减积分失败！原因：“积分”的值“nan”不是有效的数字！")}));
    for (Connection *c : {&server(), &local()}) {
        const Dataset v = card(QStringLiteral("V"), *c);
        EXPECT_DOUBLE_EQ(v.toDouble(QStringLiteral("Amount")), 50);
        EXPECT_DOUBLE_EQ(v.toDouble(QStringLiteral("PointTotal")), 10);
    }
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount")).toInt(), topUpsBefore);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardPoint")).toInt(), 0);

    const struct {
        const char *field;
        double value;
        const char *fault;
    } cards[] = {
        {"Discount", 150, "“折扣率”的值“150”不能大于100！"},
        {"Amount", -5, "“卡内金额”的值“-5”不能小于0！"},
    };
    for (const auto &c : cards) {
        Dataset fresh = server().query(QStringLiteral("SELECT * FROM QTCards WHERE 1=2"));
        fresh.append();
        fresh.setValue(QStringLiteral("CardsCode"), QStringLiteral("N1"));
        fresh.setValue(QString::fromLatin1(c.field), c.value);
        try {
            IssueCard(fresh);
            ADD_FAILURE() << c.field << " issued";
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.fault));
        }
    }
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTCards WHERE CardsCode='N1'")).toInt(), 0);
}

// A till killed dead at any statement of a save (connected or offline) or of an upload: every
// sale is afterwards on the server once or in the till's file once waiting for upload, its card
// points and its stock booked exactly as often as it is on the server, and the next upload
// brings everything over once.
TEST_P(SaleSaveTest, ATillKilledAnywhereInASaveOrAnUploadLosesAndDoublesNothing)
{
    stockForChildTill();
    const ConnectParams p = paramsFor(engine());
    const auto runChild = [&](const char *mode, bool online, int killAt) {
        tavro::test::ForkedChild child(tavro::test::besideProgram(TAVRO_SALE_CHILD));
        child.start({QString::fromLatin1(mode), iniFile, localFile, p.dataFolder, p.pgDatabase, online ? QStringLiteral("1") : QStringLiteral("0"),
                     QString::number(killAt)});
        EXPECT_TRUE(child.waitForFinished());
        // Its error output goes to the test's own.
        return QString::fromUtf8(child.readAllStandardOutput()) + QStringLiteral("exit %1 ").arg(child.exitCode());
    };
    const auto count = [](Connection &c, const char *table) { return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt(); };
    const auto number = [](Connection &c, const char *sql) { return c.scalar(QString::fromLatin1(sql)).toDouble(); };
    // The server's books agree with the sales it holds, each booked once.
    const auto serverAgrees = [&](const QString &where) {
        const int sales = count(server(), "QTSaleOrder");
        EXPECT_EQ(count(server(), "QTSaleOrderDetail"), sales) << where.toStdString();
        EXPECT_DOUBLE_EQ(number(server(), "SELECT PointTotal FROM QTCards WHERE CardsCode='M'"), 100.0 * sales) << where.toStdString();
        EXPECT_EQ(int(number(server(), "SELECT TotalSaleCount FROM QTCards WHERE CardsCode='M'")), sales) << where.toStdString();
        EXPECT_DOUBLE_EQ(number(server(), "SELECT Quantity FROM CKCurrStore WHERE GoodsNo='A'"), 1000.0 - 2 * sales) << where.toStdString();
        EXPECT_DOUBLE_EQ(number(server(), "SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='A'"), 1000.0 - 2 * sales) << where.toStdString();
        return sales;
    };
    const auto statementsOf = [](const QString &out) {
        EXPECT_TRUE(out.startsWith(QLatin1String("statements: "))) << out.toStdString();
        return out.mid(12).section(u'\n', 0, 0).trimmed().toInt();
    };
    Options().XSTotal = true;   // as the child till: stock posted with each sale

    // Connected saves. The open shift counts every sale the server has once the till is running
    // again, also one cut off between the server's commit and the till's own.
    const auto shiftSales = [&] { return number(local(), "SELECT SaleAmount FROM QTOnOverOrder WHERE COALESCE(OverFlag,0)=0"); };
    const double shiftStart = shiftSales();
    int onServer = 0;
    const int saveTotal = statementsOf(runChild("save", true, 0));
    onServer = serverAgrees(QStringLiteral("connected save"));
    ASSERT_EQ(onServer, 1);
    // The till's copy of the card follows the server's with the sale.
    EXPECT_DOUBLE_EQ(number(local(), "SELECT PointTotal FROM QTCards WHERE CardsCode='M'"), 100.0);
    for (int killAt = 1; killAt <= saveTotal; ++killAt) {
        runChild("save", true, killAt);
        const int now = serverAgrees(QStringLiteral("connected save killed at %1").arg(killAt));
        EXPECT_TRUE(now == onServer || now == onServer + 1) << killAt;
        EXPECT_EQ(count(local(), "QTSaleORder"), 0) << killAt;
        SettleShiftPending();   // as the restarted till does
        EXPECT_DOUBLE_EQ(shiftSales(), shiftStart + 100.0 * now) << killAt;
        EXPECT_EQ(count(local(), "QTShiftPending"), 0) << killAt;
        onServer = now;
    }

    // Offline saves: the sale, the card's copy and the shift in one local transaction.
    const double shiftBefore = number(local(), "SELECT SaleAmount FROM QTOnOverOrder WHERE COALESCE(OverFlag,0)=0");
    const double pointsBefore = number(local(), "SELECT PointTotal FROM QTCards WHERE CardsCode='M'");
    const int offlineTotal = statementsOf(runChild("save", false, 0));
    int inFile = 1;
    for (int killAt = 1; killAt <= offlineTotal; ++killAt) {
        runChild("save", false, killAt);
        const int now = count(local(), "QTSaleORder");
        EXPECT_TRUE(now == inFile || now == inFile + 1) << killAt;
        EXPECT_EQ(count(local(), "QTSaleORderDetail"), now) << killAt;
        EXPECT_DOUBLE_EQ(number(local(), "SELECT PointTotal FROM QTCards WHERE CardsCode='M'"), pointsBefore + 100.0 * now) << killAt;
        EXPECT_DOUBLE_EQ(number(local(), "SELECT SaleAmount FROM QTOnOverOrder WHERE COALESCE(OverFlag,0)=0"), shiftBefore + 100.0 * now)
            << killAt;
        inFile = now;
    }
    EXPECT_EQ(serverAgrees(QStringLiteral("after offline saves")), onServer);

    // Uploads killed anywhere, each followed by the cashier's next upload.
    const auto ringOffline = [&](int sales) {
        Till().blnNetMode = false;
        for (int i = 0; i < sales; ++i) {
            sale.NewSale();
            attachCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 1);
            ring({{QStringLiteral("A"), 2}});
            ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
        }
        Till().blnNetMode = true;
    };
    const int expected = onServer + inFile;
    const int uploadTotal = statementsOf(runChild("upload", true, 0));
    EXPECT_EQ(serverAgrees(QStringLiteral("upload")), expected);
    EXPECT_EQ(count(local(), "QTSaleORder"), 0);
    onServer = expected;
    for (int killAt = 1; killAt <= uploadTotal; ++killAt) {
        ringOffline(3);
        QStringList numbers;
        const Dataset waiting = local().query(QStringLiteral("SELECT OrderNo FROM QTSaleORder"));
        for (int r = 0; r < waiting.rowCount(); ++r)
            numbers << waiting.value(r, QStringLiteral("OrderNo")).toString();
        runChild("upload", true, killAt);
        const int now = serverAgrees(QStringLiteral("upload killed at %1").arg(killAt));
        // Each of the three is on the server, or still in the file, or both until the file lets it go.
        for (const QString &n : numbers) {
            const bool there = !server().query(QStringLiteral("SELECT OrderNo FROM QTSaleOrder WHERE OrderNo=?"), Params{n}).isEmpty();
            const bool here = !local().query(QStringLiteral("SELECT OrderNo FROM QTSaleORder WHERE OrderNo=?"), Params{n}).isEmpty();
            EXPECT_TRUE(there || here) << n.toStdString() << " lost at " << killAt;
        }
        UploadLocalData([](const QString &) { return true; });
        onServer += 3;
        EXPECT_EQ(serverAgrees(QStringLiteral("upload after a kill at %1").arg(killAt)), onServer) << now;
        EXPECT_EQ(count(local(), "QTSaleORder"), 0) << killAt;
        if (HasFailure())
            break;
    }
    Options() = TillOptions();
}

// Two uploads of one till's file at once (a second program, a second press): every sale arrives
// once, and neither tells the cashier of a failure for a sale the other sent.
TEST_P(SaleSaveTest, TwoUploadsAtOnceSendEachSaleOnceAndReportNoFailure)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "two programs upload at once only to a shared server";
    stockForChildTill();
    goOffline();
    constexpr int kSales = 60;
    for (int i = 0; i < kSales; ++i) {
        sale.NewSale();
        attachCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 1);
        ring({{QStringLiteral("A"), 2}});
        ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    }
    const ConnectParams p = paramsFor(engine());
    tavro::test::ForkedChild first(tavro::test::besideProgram(TAVRO_SALE_CHILD)), second(tavro::test::besideProgram(TAVRO_SALE_CHILD));
    for (tavro::test::ForkedChild *c : {&first, &second})
        c->start({QStringLiteral("upload"), iniFile, localFile, p.dataFolder, p.pgDatabase, QStringLiteral("1"), QStringLiteral("0")});
    ASSERT_TRUE(first.waitForFinished());
    ASSERT_TRUE(second.waitForFinished());
    for (tavro::test::ForkedChild *c : {&first, &second}) {
        const QString out = QString::fromUtf8(c->readAllStandardOutput());
        EXPECT_FALSE(out.contains(QLatin1String("told:"))) << out.toStdString();
    }
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(), kSales);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrderDetail")).toInt(), kSales);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT TotalSaleCount FROM QTCards WHERE CardsCode='M'")).toInt(), kSales);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='A'")).toDouble(), 1000.0 - 2 * kSales);
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder")).toInt(), 0);
}

TEST_P(SaleSaveTest, UploadAsksAboutEarlierDaysAndSkipsSalesTheServerHas)
{
    addGoods(QStringLiteral("A"), 100);
    local().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, SRefPrice) VALUES ('A', 'A', 'a', 100)"));
    goOffline();
    ring({{QStringLiteral("A"), 1}});
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    const QString number = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    local().exec(QStringLiteral("UPDATE QTSaleORder SET OrderDate=?"), Params{QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0))});
    CloseShift();
    Till().blnNetMode = true;

    QStringList asked;
    EXPECT_EQ(UploadLocalData([&](const QString &q) { asked << q; return false; }), 0);
    EXPECT_EQ(asked, QStringList{QStringLiteral("存在非当天的销售数据，是否上传？")});
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(), 0);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTOnOverOrder")).toInt(), 0);

    // The server already has it (an earlier upload stopped before the local delete): it is only
    // removed from the file.
    checkBooksThenOwnRows("the server's copy of the sale is a marker row of the case's own");
    server().exec(QStringLiteral("INSERT INTO QTSaleOrder (OrderNo, RealAmount) VALUES (?, 1)"), Params{number});
    QString progress;
    EXPECT_EQ(UploadLocalData([](const QString &) { return true; }, [&](const QString &t) { progress = t; }), 1);
    EXPECT_EQ(progress, QStringLiteral("正在上传本地数据到服务器,请稍候.............. \r\n 共：(1)条销售记录,(1)条交接班信息"));
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT RealAmount FROM QTSaleOrder WHERE OrderNo=?"), Params{number}).toDouble(), 1);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrderDetail")).toInt(), 0);
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder")).toInt(), 0);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTOnOverOrder")).toInt(), 1);
}

// A sale the server refuses (a line of goods it does not know) stays in the file with its hint;
// the sales before and after it in the same batch go up. A stored-value payment made offline is
// booked although another till spent the server's balance meanwhile: the card goes below zero.
TEST_P(SaleSaveTest, ASaleTheServerRefusesStaysLocalAndTheRestOfItsBatchGoesUp)
{
    addGoods(QStringLiteral("A"), 100);
    addCard(QStringLiteral("V"), QStringLiteral("固定折扣"), 100, 0, 30);
    addCard(QStringLiteral("V"), QStringLiteral("固定折扣"), 100, 0, 100, &local());
    local().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, SRefPrice) VALUES ('A', 'A', 'a', 100), ('X', 'X', 'x', 10)"));
    goOffline();
    QStringList numbers;
    for (int i = 0; i < 3; ++i) {
        sale.NewSale();
        if (i == 2)
            attachCard(QStringLiteral("V"), QStringLiteral("固定折扣"), 100, 2);
        ring({{i == 1 ? QStringLiteral("X") : QStringLiteral("A"), 1}});
        if (i == 2) {
            sale.dtsMain.setValue(0, QStringLiteral("CardAmount"), 80.0);
            sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), 20.0);
        }
        ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true)) << hints.join(u'\n').toStdString();
        numbers << sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    }
    EXPECT_DOUBLE_EQ(local().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='V'")).toDouble(), 20);
    Till().blnNetMode = true;
    hints.clear();
    EXPECT_EQ(UploadLocalData(), 2);
    EXPECT_EQ(hints, (QStringList{QStringLiteral("保存单据错误！原因：第1行的商品“X”不存在！"), QStringLiteral("上传销售单[") + numbers.at(1) + QStringLiteral("]失败！")}));
    const Dataset up = server().query(QStringLiteral("SELECT OrderNo FROM QTSaleOrder ORDER BY OrderNo"));
    ASSERT_EQ(up.rowCount(), 2);
    EXPECT_EQ(up.value(0, QStringLiteral("OrderNo")).toString(), numbers.at(0));
    EXPECT_EQ(up.value(1, QStringLiteral("OrderNo")).toString(), numbers.at(2));
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrderDetail")).toInt(), 2);
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT OrderNo FROM QTSaleORder")).toString(), numbers.at(1));
    const Dataset v = card(QStringLiteral("V"), server());
    EXPECT_DOUBLE_EQ(v.toDouble(QStringLiteral("Amount")), -50);
    EXPECT_EQ(v.toInt(QStringLiteral("TotalSaleCount")), 1);
    // At the till the card now pays nothing more.
    Dataset more = sale.dtsMain;
    more.setValue(0, QStringLiteral("CardAmount"), 1.0);
    EXPECT_THROW(UpdateCardTotals(server(), more, CardBooking{0, 0, 2}, true), UserError);
}

// Every line value a sale stores is checked before anything is written, connected and offline,
// and named by its line and field; the till's file is checked again at the upload.
TEST_P(SaleSaveTest, SaleLinesThatAreNoNumbersOrNameUnknownGoodsAreRefusedNamingTheLine)
{
    addGoods(QStringLiteral("A"), 100);
    addGoods(QStringLiteral("B"), 50);
    local().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, SRefPrice) VALUES ('A', 'A', 'a', 100), ('B', 'B', 'b', 50)"));
    openingStock(QStringLiteral("A"), 5);
    const struct {
        const char *field;
        QVariant value;
        QString message;
    } cases[] = {
        {"Quantity", QStringLiteral("NaN"), QStringLiteral("第2行“数量”的值“NaN”不是有效的数字！")},
        {"Quantity", QStringLiteral("abc"), QStringLiteral("第2行“数量”的值“abc”不是有效的数字！")},
        {"Price", QStringLiteral("1e999"), QStringLiteral("第2行“价格”的值“1e999”不是有效的数字！")},
        {"Quantity", std::numeric_limits<double>::quiet_NaN(), QStringLiteral("第2行“数量”的值“nan”不是有效的数字！")},
        {"GoodsNo", QStringLiteral("NOSUCH"), QStringLiteral("第2行的商品“NOSUCH”不存在！")},
        {"Quantity", QVariant(), QStringLiteral("第2行“数量”不能为空！")},
        {"Price", QStringLiteral(" "), QStringLiteral("第2行“价格”不能为空！")},
        {"GoodsNo", QString(), QStringLiteral("第2行“商品编号”不能为空！")},
    };
    for (const bool online : {true, false}) {
        Till().blnNetMode = online;
        Connection &target = online ? server() : local();
        for (const auto &c : cases) {
            sale.NewSale();
            ring({{QStringLiteral("A"), 1}, {QStringLiteral("B"), 1}});
            sale.dtsDetail.setValue(1, QString::fromLatin1(c.field), c.value);
            const QString before = state(target, true) + state(server(), false);
            hints.clear();
            EXPECT_FALSE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true)) << c.field;
            EXPECT_EQ(hints, QStringList{QStringLiteral("保存单据错误！原因：") + c.message}) << online << c.field;
            EXPECT_EQ(state(target, true) + state(server(), false), before) << c.field;
        }
    }
    // A line spoilt in the till's file after its save stays there and is named at the upload.
    sale.NewSale();
    ring({{QStringLiteral("A"), 1}});
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    const QString number = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    local().exec(QStringLiteral("UPDATE QTSaleORderDetail SET Quantity='NaN'"));
    Till().blnNetMode = true;
    hints.clear();
    EXPECT_EQ(UploadLocalData(), 0);
    EXPECT_EQ(hints, (QStringList{QStringLiteral("保存单据错误！原因：第1行“数量”的值“NaN”不是有效的数字！"),
                                  QStringLiteral("上传销售单[") + number + QStringLiteral("]失败！")}));
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(), 0);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='A'")).toDouble(), 5);
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder")).toInt(), 1);
    // The same for a line whose price or goods went missing from the file: the server would hold
    // a sale whose stock never moves.
    for (const char *damage : {"UPDATE QTSaleORderDetail SET Quantity=1, Price=NULL", "UPDATE QTSaleORderDetail SET Price=100, GoodsNo=NULL"}) {
        local().exec(QString::fromLatin1(damage));
        hints.clear();
        EXPECT_EQ(UploadLocalData(), 0) << damage;
        ASSERT_EQ(hints.size(), 2) << damage;
        EXPECT_EQ(hints.at(0), QStringLiteral("保存单据错误！原因：第1行“%1”不能为空！").arg(QString::fromUtf8(QByteArray(damage).contains("GoodsNo") ? "商品编号" : "价格")));
        EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(), 0);
        EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder")).toInt(), 1);
    }
}

// Two tills and one stored-value card holding 100: the offline till spends 80 of its copy, the
// connected one 70 on the server meanwhile. The customer of the offline sale paid and left, so
// its upload books it and the card stands at -50 on the server.
TEST_P(SaleSaveTest, AnOfflineCardSaleSpentElsewhereMeanwhileIsBookedBelowZero)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "tills share a server only on PostgreSQL";
    addGoods(QStringLiteral("A"), 100);
    addCard(QStringLiteral("V"), QStringLiteral("固定折扣"), 100, 0, 100);
    addCard(QStringLiteral("V"), QStringLiteral("固定折扣"), 100, 0, 100, &local());
    local().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, SRefPrice) VALUES ('A', 'A', 'a', 100)"));
    goOffline();
    attachCard(QStringLiteral("V"), QStringLiteral("固定折扣"), 100, 2);
    ring({{QStringLiteral("A"), 1}});
    sale.dtsMain.setValue(0, QStringLiteral("CardAmount"), 80.0);
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), 20.0);
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    const QString number = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    {
        Connection other;
        other.open(DMFM().serverParams);
        Dataset paid;
        for (const char *f : {"CardCode", "RealAmount", "CardAmount"})
            paid.addField(QString::fromLatin1(f));
        paid.append();
        paid.setValue(QStringLiteral("CardCode"), QStringLiteral("V"));
        paid.setValue(QStringLiteral("RealAmount"), 70.0);
        paid.setValue(QStringLiteral("CardAmount"), 70.0);
        paid.post();
        Transaction t(other);
        otherTillsSale(other, QStringLiteral("T2-1"), QStringLiteral("V"), 70);
        UpdateCardTotals(other, paid, CardBooking{0, 0, 2}, true);
        t.commit();
    }
    Till().blnNetMode = true;
    hints.clear();
    EXPECT_EQ(UploadLocalData(), 1);
    EXPECT_TRUE(hints.isEmpty()) << hints.join(u'\n').toStdString();
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT CardCode FROM QTSaleOrder WHERE OrderNo=?"), Params{number}).toString(), QStringLiteral("V"));
    const Dataset v = card(QStringLiteral("V"), server());
    EXPECT_DOUBLE_EQ(v.toDouble(QStringLiteral("Amount")), -50);
    EXPECT_EQ(v.toInt(QStringLiteral("TotalSaleCount")), 2);
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder")).toInt(), 0);
    // The back office's card report marks the card.
    for (const db::ModuleSql &m : db::shippedModules()) {
        if (m.dataNo != QLatin1String("SqlQryQTCardsTotal"))
            continue;
        const Dataset overdrawn = server().query(QString(m.sql).replace(QLatin1String("%s"), QStringLiteral("CardState='透支'")));
        ASSERT_EQ(overdrawn.rowCount(), 1);
        EXPECT_EQ(overdrawn.value(0, QStringLiteral("CardsCode")).toString(), QStringLiteral("V"));
        EXPECT_DOUBLE_EQ(overdrawn.value(0, QStringLiteral("Amount")).toDouble(), -50);
    }
}

TEST_P(SaleSaveTest, TwoTillsBookingOneCardAtOnceAddUp)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "tills share a server only on PostgreSQL";
    addCard(QStringLiteral("M"), QStringLiteral("固定折扣"), 100, 0, 1000);
    const ConnectParams params = DMFM().serverParams;
    std::atomic<int> failures{0};
    constexpr int kSales = 25;
    auto till = [&](const QString &id) {
        try {
            Connection c;
            c.open(params);
            Dataset header;
            header.addField(QStringLiteral("CardCode"));
            header.addField(QStringLiteral("RealAmount"));
            header.addField(QStringLiteral("CardAmount"));
            header.append();
            header.setValue(QStringLiteral("CardCode"), QStringLiteral("M"));
            header.setValue(QStringLiteral("RealAmount"), 30.0);
            header.setValue(QStringLiteral("CardAmount"), 20.0);
            header.post();
            for (int i = 0; i < kSales; ++i) {
                Transaction t(c);
                otherTillsSale(c, id + QString::number(i), QStringLiteral("M"), 20);
                UpdateCardTotals(c, header, CardBooking{0, 0, 2}, true);
                t.commit();
            }
        } catch (const UserError &) {
            ++failures;
        }
    };
    std::thread a(till, QStringLiteral("A")), b(till, QStringLiteral("B"));
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    const Dataset k = card(QStringLiteral("M"), server());
    EXPECT_DOUBLE_EQ(k.toDouble(QStringLiteral("PointTotal")), 30.0 * 2 * kSales);
    EXPECT_DOUBLE_EQ(k.toDouble(QStringLiteral("TotalSaleAmount")), 30.0 * 2 * kSales);
    EXPECT_EQ(k.toInt(QStringLiteral("TotalSaleCount")), 2 * kSales);
    EXPECT_DOUBLE_EQ(k.toDouble(QStringLiteral("Amount")), 0);
    // The stored value is spent: a further payment from it is refused.
    Dataset more;
    more.addField(QStringLiteral("CardCode"));
    more.addField(QStringLiteral("RealAmount"));
    more.addField(QStringLiteral("CardAmount"));
    more.append();
    more.setValue(QStringLiteral("CardCode"), QStringLiteral("M"));
    more.setValue(QStringLiteral("RealAmount"), 10.0);
    more.setValue(QStringLiteral("CardAmount"), 10.0);
    more.post();
    EXPECT_THROW(UpdateCardTotals(server(), more, CardBooking{0, 0, 2}, true), UserError);
}

// Two tills exchanging one card's points at once: the points go once, each voucher once.
TEST_P(SaleSaveTest, TwoTillsExchangingOneCardsPointsSpendThemOnce)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "tills share a server only on PostgreSQL";
    addCard(QStringLiteral("P"), QStringLiteral("会员价消费"), 100, 100);
    server().exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount) VALUES ('W', 'W', 10), ('A1', 'A1', 30), ('A2', 'A2', 30), "
                                 "('A3', 'A3', 30), ('B1', 'B1', 30), ('B2', 'B2', 30), ('B3', 'B3', 30)"));
    const ConnectParams params = DMFM().serverParams;
    std::atomic<int> booked{0}, failures{0};
    auto till = [&](const char *own) {
        try {
            Connection c;
            c.open(params);
            const QStringList wanted{QStringLiteral("W"), QLatin1String(own) + u'1', QLatin1String(own) + u'2', QLatin1String(own) + u'3'};
            for (const QString &v : wanted) {
                Transaction t(c);
                if (BookPointsForVoucher(c, QStringLiteral("P"), v, v == QLatin1String("W") ? 10 : 30, QStringLiteral(" 兑"), false).isEmpty()) {
                    t.commit();
                    ++booked;
                }
            }
        } catch (const UserError &) {
            ++failures;
        }
    };
    std::thread a(till, "A"), b(till, "B");
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(booked.load(), 4);   // W once, then three of the six vouchers of 30 from the 90 left
    EXPECT_DOUBLE_EQ(card(QStringLiteral("P"), server()).toDouble(QStringLiteral("PointTotal")), 0);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT SUM(COALESCE(IsExChange,0)) FROM QTVoucher")).toInt(), 4);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT IsExChange FROM QTVoucher WHERE VoucherCode='W'")).toInt(), 1);
}

TEST_P(SaleSaveTest, ShiftSummaryAfterFloatSaleAndWithdrawal)
{
    addGoods(QStringLiteral("A"), 100);
    local().exec(QStringLiteral("UPDATE QTOnOverOrder SET OnBoxAmount=200, OverAmount=200, OnTime=?"),
                 Params{QDateTime::currentDateTime().addSecs(-(2 * 3600 + 35 * 60 + 10))});
    ring({{QStringLiteral("A"), 1}});
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    AddShiftAmount(Shift().strOnOverOrderNo, QStringLiteral("GetAmount"), 50, false);
    const QStringList summary = CloseShift();
    ASSERT_EQ(summary.size(), 10);
    const double figures[] = {200, 100, 50, 250};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(summary.at(i).toDouble(), figures[i]) << i;
    EXPECT_EQ(summary.at(4), QStringLiteral("2小时 35分"));
    EXPECT_DOUBLE_EQ(summary.at(5).toDouble(), 100);
}

TEST(ShiftDuration, WholeHoursAndMinutesCountedExactly)
{
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "0小时 0分"},       {59, "0小时 0分"},        {59 * 60, "0小时 59分"}, {3600, "1小时 0分"},
                 {61 * 60, "1小时 1分"}, {61 * 60 + 59, "1小时 1分"}, {(2 * 60 + 35) * 60, "2小时 35分"},
                 {(9 * 60 + 58) * 60, "9小时 58分"}, {-30, "0小时 0分"}};
    for (const auto &c : cases)
        EXPECT_EQ(ShiftDurationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST_P(SaleSaveTest, TopUpCreditsPaidAndBonusOnTheServerAndTheLocalCopy)
{
    addCard(QStringLiteral("S"), QStringLiteral("固定折扣"), 100, 0, 50);
    addCard(QStringLiteral("S"), QStringLiteral("固定折扣"), 100, 0, 50, &local());
    ASSERT_TRUE(TopUpCard(QStringLiteral("S"), 50, 0, 20));   // nothing paid: nothing booked
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount WHERE AddCardNo<>'TS'")).toInt(), 0);
    ASSERT_TRUE(TopUpCard(QStringLiteral("S"), 50, 100, 20));
    EXPECT_DOUBLE_EQ(card(QStringLiteral("S"), server()).toDouble(QStringLiteral("Amount")), 170);
    EXPECT_DOUBLE_EQ(card(QStringLiteral("S"), local()).toDouble(QStringLiteral("Amount")), 170);
    const Dataset row = server().query(QStringLiteral("SELECT * FROM QTAddCardAmount WHERE AddCardNo<>'TS'"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.text(QStringLiteral("AddCardNo")), QStringLiteral("0001"));
    const struct {
        const char *field;
        double value;
    } figures[] = {{"EndAmount", 50}, {"Amount", 120}, {"InAmount", 100}, {"GiveAmount", 20}};
    for (const auto &f : figures)
        EXPECT_DOUBLE_EQ(row.toDouble(QString::fromLatin1(f.field)), f.value) << f.field;
    // A failure at the local credit leaves the server untouched as well.
    local().failStatementAt(1);
    EXPECT_FALSE(TopUpCard(QStringLiteral("S"), 170, 10, 0));
    local().failStatementAt(0);
    EXPECT_TRUE(hints.last().startsWith(QStringLiteral("冲减积分失败！原因：")));
    EXPECT_DOUBLE_EQ(card(QStringLiteral("S"), server()).toDouble(QStringLiteral("Amount")), 170);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount WHERE AddCardNo<>'TS'")).toInt(), 1);
}

// Points adjusted at the card window: the record, both copies of the card and a new change number
// for the other tills, all or nothing.
TEST_P(SaleSaveTest, PointsAdjustmentBooksTheRecordAndBothCopiesOfTheCardAtOnce)
{
    addCard(QStringLiteral("P"), QStringLiteral("积分兑换礼品"), 100, 100);
    addCard(QStringLiteral("P"), QStringLiteral("积分兑换礼品"), 100, 100, 0, &local());
    const auto points = [&](Connection &c) { return card(QStringLiteral("P"), c).toDouble(QStringLiteral("PointTotal")); };
    const auto records = [&] { return server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardPoint")).toInt(); };
    ASSERT_TRUE(AdjustCardPoints(QStringLiteral("P"), 100, 0));   // nothing to book
    EXPECT_EQ(records(), 0);
    // A failure at any statement of either side leaves nothing anywhere.
    for (Connection *side : {&server(), &local()}) {
        for (int failAt = 1; failAt <= 8; ++failAt) {
            const int before = side->statementCount();
            side->failStatementAt(failAt);
            const bool booked = AdjustCardPoints(QStringLiteral("P"), 100, -30);
            side->failStatementAt(0);
            if (side->statementCount() - before < failAt) {
                // Went through before the failure point: take it back for the next round.
                ASSERT_TRUE(booked);
                ASSERT_TRUE(AdjustCardPoints(QStringLiteral("P"), 70, 30));
                server().exec(QStringLiteral("DELETE FROM QTAddCardPoint"));
                break;
            }
            EXPECT_FALSE(booked) << failAt;
            EXPECT_TRUE(hints.last().startsWith(QStringLiteral("冲减积分失败！原因："))) << failAt;
            EXPECT_DOUBLE_EQ(points(server()), 100) << failAt;
            EXPECT_DOUBLE_EQ(points(local()), 100) << failAt;
            EXPECT_EQ(records(), 0) << failAt;
        }
    }
    const int change = server().scalar(QStringLiteral("SELECT COALESCE(DownLogNo,0) FROM QTCards WHERE CardsCode='P'")).toInt();
    ASSERT_TRUE(AdjustCardPoints(QStringLiteral("P"), 100, -30));
    EXPECT_DOUBLE_EQ(points(server()), 70);
    EXPECT_DOUBLE_EQ(points(local()), 70);
    const Dataset row = server().query(QStringLiteral("SELECT * FROM QTAddCardPoint"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.text(QStringLiteral("CardsCode")), QStringLiteral("P"));
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("EndPoint")), 100);
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("Point")), -30);
    EXPECT_EQ(row.text(QStringLiteral("Operator")), Till().strCashierName);
    EXPECT_FALSE(row.isNull(QStringLiteral("AddDate")));
    EXPECT_GT(server().scalar(QStringLiteral("SELECT DownLogNo FROM QTCards WHERE CardsCode='P'")).toInt(), change);
}

// Card points given for a cash voucher: one point a unit of its value, the card's and the
// voucher's memo, and never twice for one set of points or one voucher.
TEST_P(SaleSaveTest, PointsBuyAVoucherOnceAndOnlyWhileTheCardHoldsThem)
{
    addCard(QStringLiteral("P"), QStringLiteral("会员价消费"), 100, 80);
    addCard(QStringLiteral("P"), QStringLiteral("会员价消费"), 100, 80, 0, &local());
    const QDate today = GetServerTime().date();
    const auto voucher = [&](const char *code, double amount, int exchanged, const char *back, int fromDay = 0, int toDay = 0) {
        server().exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, BeginDate, EndDate, IsBack, IsExChange) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      Params{QString::fromLatin1(code), QString::fromLatin1(code), amount, QDateTime(today.addDays(fromDay), QTime(0, 0)),
                             QDateTime(today.addDays(toDay), QTime(0, 0)), QString::fromLatin1(back), exchanged});
    };
    voucher("Q50", 50, 0, "0");
    voucher("Q20", 20, 0, "0");
    voucher("USED", 10, 1, "0");
    voucher("BACK", 10, 0, "1");
    voucher("LATE", 10, 0, "0", 1, 2);
    const auto points = [&](Connection &c) { return card(QStringLiteral("P"), c).toDouble(QStringLiteral("PointTotal")); };

    // The exchange's own voucher search: valid today, not taken in, not given for points before.
    const struct {
        const char *code;
        bool forPayment, forExchange;
    } searches[] = {{"Q50", true, true}, {"USED", true, false}, {"BACK", false, false}, {"LATE", false, false}, {"NONE", false, false}};
    for (const auto &c : searches) {
        Dataset found;
        EXPECT_EQ(FindVoucher(QString::fromLatin1(c.code), found), c.forPayment) << c.code;
        EXPECT_EQ(FindVoucher(QString::fromLatin1(c.code), found, true), c.forExchange) << c.code;
    }
    Options().pCanExChangeVoucher = true;
    Dataset again;
    EXPECT_TRUE(FindVoucher(QStringLiteral("USED"), again, true));
    EXPECT_TRUE(FindVoucher(QStringLiteral("BACK"), again, true));
    Options().pCanExChangeVoucher = false;

    CurrentSale().fltCardPoints = 80;
    ASSERT_TRUE(ExchangePointsForVoucher(QStringLiteral("P"), QStringLiteral("Q50"), 50));
    EXPECT_EQ(hints.last(), QStringLiteral("兑换成功！"));
    EXPECT_DOUBLE_EQ(CurrentSale().fltCardPoints, 30);
    EXPECT_DOUBLE_EQ(points(server()), 30);
    EXPECT_DOUBLE_EQ(points(local()), 30);
    const QString day = QStringLiteral(" 兑") + today.toString(QStringLiteral("yy/MM/dd"));
    EXPECT_TRUE(server().scalar(QStringLiteral("SELECT Memo FROM QTCards WHERE CardsCode='P'")).toString().endsWith(day + QStringLiteral("Q50")));
    const Dataset q50 = server().query(QStringLiteral("SELECT IsExChange, IsBack, Memo FROM QTVoucher WHERE VoucherCode='Q50'"));
    EXPECT_EQ(q50.toInt(QStringLiteral("IsExChange")), 1);
    EXPECT_EQ(q50.text(QStringLiteral("IsBack")), QStringLiteral("0"));
    EXPECT_EQ(q50.text(QStringLiteral("Memo")), day + QStringLiteral("P"));

    // Refusals change nothing: too few points here, too few on the server (another till spent
    // them since the card was read), a voucher already given for points, offline.
    const struct {
        const char *code;
        double amount, pointsHere;
        bool online;
        QString told;
    } refusals[] = {
        {"Q50", 50, 30, true, QStringLiteral("对不起，您积分点不够，您需要积分50 才可兑换！")},
        {"Q50", 50, 90, true, QStringLiteral("对不起，您积分点不够，您需要积分50 才可兑换！")},
        {"Q50", 20, 30, true, QStringLiteral("没有找到该礼卷号或该号码已收回或已过期，请检查！")},
        {"Q20", 20, 30, false, QStringLiteral("积分兑换现金必须在连网模式下进行！")},
    };
    for (const auto &r : refusals) {
        CurrentSale().fltCardPoints = r.pointsHere;
        Till().blnNetMode = r.online;
        EXPECT_FALSE(ExchangePointsForVoucher(QStringLiteral("P"), QString::fromLatin1(r.code), r.amount)) << r.code;
        Till().blnNetMode = true;
        EXPECT_EQ(hints.last(), r.told) << r.code;
        EXPECT_DOUBLE_EQ(CurrentSale().fltCardPoints, r.pointsHere) << r.code;
        EXPECT_DOUBLE_EQ(points(server()), 30) << r.code;
        EXPECT_DOUBLE_EQ(points(local()), 30) << r.code;
        EXPECT_EQ(server().scalar(QStringLiteral("SELECT IsExChange FROM QTVoucher WHERE VoucherCode='Q50'")).toInt(), 1) << r.code;
        EXPECT_EQ(server().scalar(QStringLiteral("SELECT COALESCE(IsExChange,0) FROM QTVoucher WHERE VoucherCode='Q20'")).toInt(), 0) << r.code;
    }
}

TAVRO_INSTANTIATE_ENGINES(SaleSaveTest);

} // namespace
} // namespace tavro::test
