// Download of base data by change numbers, on both server engines into the local file: what a
// second run fetches, how goods-dependent rows follow their goods, what a failure leaves, the
// background worker, and a till killed in the middle of a download.
#include "postest.h"

#include "tavro/database/accountdb.h"
#include "tavro/pos/download.h"
#include "tavro/pos/localdb.h"
#include "tavro/test/forkedchild.h"
#include "tavro/test/programfolder.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

class DownloadTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        if (IsSkipped())
            return;
        addShop(QStringLiteral("S1"), QStringLiteral("01"), QStringLiteral("ST1"));
        conn->exec(QStringLiteral("INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES ('CG1', '春'), ('CG2', '夏')"));
        conn->exec(QStringLiteral("INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('CG1', 'R'), ('CG1', 'B'), ('CG2', 'W')"));
        goods(QStringLiteral("A"), QStringLiteral("CG1"), 1, QStringLiteral("O'Brien'); DROP TABLE JBGoods;--"));
        goods(QStringLiteral("B"), QStringLiteral("CG1"), 2, QStringLiteral("长裙"));
        goods(QStringLiteral("C"), QStringLiteral("CG2"), 3, QStringLiteral("短袖"));
    }
    void goods(const QString &no, const QString &group, int downLogNo, const QString &name)
    {
        conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CGroupNo, DownLogNo) VALUES (?, ?, ?, ?, ?)"),
                   Params{no, no, name, group, downLogNo});
        for (int i = 1; i <= 2; ++i)
            conn->exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES (?, ?, '001', '001')"),
                       Params{no, no + QString::number(i)});
    }
    int localCount(const QString &table, const QString &where = QStringLiteral("1=1"))
    {
        return local().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    QStringList localKeys(const QString &sql)
    {
        QStringList out;
        const Dataset d = local().query(sql);
        for (int r = 0; r < d.rowCount(); ++r)
            out << d.value(r, 0).toString();
        return out;
    }
    // A downloader that records the tables it could not write.
    struct Run {
        Downloader d;
        QStringList errors;
        Run(Connection &s, Connection &l) : d(s, l)
        {
            d.setTableError([this](const QString &t) { errors << t; });
        }
    };
    void connectAndOpen()
    {
        ASSERT_TRUE(connectTill());
        openLocal();
    }
};

// A restore took rows back in the set under change numbers the till's copy has passed (a card
// topped up to 620 after the backup, 500 in it; goods made after it): the till's next download,
// incremental as every start's, downloads the copy again from the start, so it holds what the
// restored set holds and its marks are the restored set's. The next one is incremental again.
TEST_P(DownloadTest, ACopyOfASetARestoreReplacedIsDownloadedAgainFromTheStart)
{
    connectAndOpen();
    conn->exec(QStringLiteral("INSERT INTO QTCards (CardNo, CardsCode, Amount, DownLogNo) VALUES ('000001', 'C0001', 500, 5)"));
    const auto download = [&] {
        Run r(server(), local());
        r.d.DownloadBaseData(DownloadMode::Incremental, true);
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(QLatin1Char('\n')).toStdString();
        return r.d.rowsFetched();
    };
    const auto copy = [&] {
        return local().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='C0001'")).toString() + u'/'
               + QString::number(localCount(QStringLiteral("JBGoods"))) + u'/' + QString::number(GetDownLogNo(local(), QStringLiteral("QTCards")))
               + u'/' + QString::number(GetDownLogNo(local(), QStringLiteral("JBGoods")));
    };
    download();
    EXPECT_EQ(copy(), QStringLiteral("500/3/5/3"));
    conn->exec(QStringLiteral("UPDATE QTCards SET Amount=620, DownLogNo=9 WHERE CardsCode='C0001'"));
    goods(QStringLiteral("D"), QStringLiteral("CG2"), 9, QStringLiteral("新品"));
    download();
    EXPECT_EQ(copy(), QStringLiteral("620/4/9/9"));
    // The restore puts the backup back, and the set counts it.
    conn->exec(QStringLiteral("UPDATE QTCards SET Amount=500, DownLogNo=5 WHERE CardsCode='C0001'"));
    conn->exec(QStringLiteral("DELETE FROM JBClothBarCode WHERE GoodsNo='D'"));
    conn->exec(QStringLiteral("DELETE FROM JBGoods WHERE GoodsNo='D'"));
    {
        Connection registry;
        registry.open(conn->params());
        const db::SetRestoreHold hold(registry, server().currentDatabase());
        db::noteSetReplaced(registry, server().currentDatabase());
    }
    const qint64 whole = download();
    EXPECT_EQ(copy(), QStringLiteral("500/3/5/3"));
    EXPECT_EQ(localCount(QStringLiteral("JBClothBarCode")), 6);
    EXPECT_LT(download(), whole);
}

TEST_P(DownloadTest, ASecondRunFetchesOnlyWhatChangedSinceTheMark)
{
    connectAndOpen();
    {
        Run r(server(), local());
        r.d.DownloadBaseData(DownloadMode::Incremental, true);
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(localCount(QStringLiteral("JBGoods")), 3);
    EXPECT_EQ(localCount(QStringLiteral("JBClothBarCode")), 6);
    EXPECT_EQ(localKeys(QStringLiteral("SELECT GoodsName FROM JBGoods WHERE GoodsNo='A'")),
              QStringList{QStringLiteral("O'Brien'); DROP TABLE JBGoods;--")});
    EXPECT_EQ(GetDownLogNo(local(), QStringLiteral("JBGoods")), 3);
    EXPECT_EQ(localCount(QStringLiteral("QTShop")), 1);

    // Nothing changed: only the goods carrying the mark come again.
    {
        Run r(server(), local());
        r.d.DownloadTable(QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), DownloadMode::Incremental);
        EXPECT_EQ(r.d.rowsFetched(), 1);
    }

    // Goods A moves to the summer colours and changes a barcode; goods D is new in an existing group.
    conn->exec(QStringLiteral("UPDATE JBGoods SET GoodsName='新款', CGroupNo='CG2', DownLogNo=4 WHERE GoodsNo='A'"));
    conn->exec(QStringLiteral("UPDATE JBClothBarCode SET BarCode='A9' WHERE BarCode='A2'"));
    goods(QStringLiteral("D"), QStringLiteral("CG2"), 5, QStringLiteral("背心"));
    {
        Run r(server(), local());
        r.d.DownloadBaseData(DownloadMode::Incremental, true);
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(localKeys(QStringLiteral("SELECT GoodsName FROM JBGoods WHERE GoodsNo='A'")), QStringList{QStringLiteral("新款")});
    EXPECT_EQ(localKeys(QStringLiteral("SELECT BarCode FROM JBClothBarCode WHERE GoodsNo='A' ORDER BY BarCode")),
              (QStringList{QStringLiteral("A1"), QStringLiteral("A9")}));
    EXPECT_EQ(localCount(QStringLiteral("JBClothBarCode")), 8);
    EXPECT_EQ(localKeys(QStringLiteral("SELECT ColorNo FROM JBCGroupDetail WHERE CGroupNo='CG2'")), QStringList{QStringLiteral("W")});
    // The group goods A left is gone offline although goods B (unchanged) still uses it, until a
    // whole download.
    EXPECT_EQ(localCount(QStringLiteral("JBCGroup"), QStringLiteral("CGroupNo='CG1'")), 0);
    EXPECT_EQ(GetDownLogNo(local(), QStringLiteral("JBGoods")), 5);
    {
        Run r(server(), local());
        r.d.DownloadBaseData(DownloadMode::Whole, true);
        EXPECT_TRUE(r.errors.isEmpty());
    }
    EXPECT_EQ(localCount(QStringLiteral("JBCGroupDetail"), QStringLiteral("CGroupNo='CG1'")), 2);
}

// A goods without a change number counts as 0 on both engines (PostgreSQL sorts Nulls last): the
// mark stays at the highest number, whole or incremental, and the next run fetches only the goods
// carrying it and their barcodes.
TEST_P(DownloadTest, AGoodsWithoutAChangeNumberKeepsTheMark)
{
    connectAndOpen();
    conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CGroupNo) VALUES ('N', 'N', '无号', 'CG1')"));
    for (const DownloadMode mode : {DownloadMode::Whole, DownloadMode::Incremental}) {
        Run r(server(), local());
        r.d.DownloadBaseData(mode, true);
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(GetDownLogNo(local(), QStringLiteral("JBGoods")), 3);
        EXPECT_EQ(localCount(QStringLiteral("JBGoods")), 4);
    }
    Run r(server(), local());
    r.d.FillGoodsTemp(DownloadMode::Incremental);
    EXPECT_EQ(localKeys(QStringLiteral("SELECT GoodsNo FROM GoodsTemp")), QStringList{QStringLiteral("C")});
    r.d.DownloadTable(QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), DownloadMode::Incremental);
    EXPECT_EQ(r.d.rowsFetched(), 1);
    EXPECT_EQ(GetDownLogNo(local(), QStringLiteral("JBGoods")), 3);
}

TEST_P(DownloadTest, RowsDeletedOnTheServerStayUntilAWholeDownload)
{
    conn->exec(QStringLiteral("INSERT INTO QTShopTem (ShopTemNo, ShopTemCode, ShopTemName, ShopNo, DownLogNo) VALUES ('T1', '01', '女装', 'S1', 2)"));
    connectAndOpen();
    DownloadBaseData(DownloadMode::Incremental, false);
    EXPECT_EQ(GetDownLogNo(local(), QStringLiteral("QTShopTem")), 2);
    conn->exec(QStringLiteral("DELETE FROM QTShopTem"));
    DownloadBaseData(DownloadMode::Incremental, false);
    EXPECT_EQ(localCount(QStringLiteral("QTShopTem")), 1);
    EXPECT_EQ(GetDownLogNo(local(), QStringLiteral("QTShopTem")), 0);
    DownloadBaseData(DownloadMode::Whole, false);
    EXPECT_EQ(localCount(QStringLiteral("QTShopTem")), 0);
}

TEST_P(DownloadTest, AFailedTableKeepsItsRowsAndItsMark)
{
    connectAndOpen();
    DownloadBaseData(DownloadMode::Incremental, true);
    conn->exec(QStringLiteral("UPDATE JBGoods SET GoodsName='改', DownLogNo=9"));
    const QStringList before = localKeys(QStringLiteral("SELECT GoodsNo || GoodsName FROM JBGoods ORDER BY GoodsNo"));

    // The third statement on the local file is the second row's delete.
    Run r(server(), local());
    local().failStatementAt(3);
    r.d.DownloadTable(QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), DownloadMode::Incremental);
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors.first().startsWith(QStringLiteral("下载表JBGoods出错！！原因："))) << r.errors.first().toStdString();
    EXPECT_EQ(localKeys(QStringLiteral("SELECT GoodsNo || GoodsName FROM JBGoods ORDER BY GoodsNo")), before);
    EXPECT_EQ(GetDownLogNo(local(), QStringLiteral("JBGoods")), 3);

    // A whole copy that fails half-way raises and leaves the table as it was.
    conn->exec(QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('R', '01', '红'), ('B', '02', '蓝')"));
    const int colours = localCount(QStringLiteral("JBColor"));
    local().failStatementAt(3);
    EXPECT_THROW(r.d.DownloadWholeTable(QStringLiteral("JBColor")), DbError);
    EXPECT_EQ(localCount(QStringLiteral("JBColor")), colours);

    // The next run brings the rows.
    DownloadBaseData(DownloadMode::Incremental, true);
    EXPECT_EQ(localCount(QStringLiteral("JBGoods"), QStringLiteral("GoodsName='改'")), 3);
    EXPECT_EQ(localCount(QStringLiteral("JBColor")), 3);
}

TEST_P(DownloadTest, TheWorkerDownloadsOnItsOwnConnectionsAndClearsTheFlag)
{
    connectAndOpen();
    Till().blnDownloading = true;
    QTThread worker(DMFM().serverParams, DMFM().clientParams);
    QSignalSpy failed(&worker, &QTThread::failed);
    QSignalSpy tableFailed(&worker, &QTThread::tableFailed);
    worker.start();
    ASSERT_TRUE(worker.wait());
    EXPECT_FALSE(Till().blnDownloading);
    EXPECT_EQ(failed.count(), 0) << (failed.isEmpty() ? std::string() : failed.first().first().toString().toStdString());
    EXPECT_EQ(tableFailed.count(), 0);
    EXPECT_EQ(localCount(QStringLiteral("JBGoods")), 3);

    // A server that cannot be reached ends the worker with its message; the flag is cleared all the same.
    ConnectParams bad = DMFM().serverParams;
    bad.server = QStringLiteral("127.0.0.1:1");
    bad.connectTimeoutSec = 2;
    Till().blnDownloading = true;
    QTThread broken(bad, DMFM().clientParams);
    QSignalSpy brokenFailed(&broken, &QTThread::failed);
    broken.start();
    ASSERT_TRUE(broken.wait());
    EXPECT_FALSE(Till().blnDownloading);
    ASSERT_EQ(brokenFailed.count(), 1);
    EXPECT_TRUE(brokenFailed.first().first().toString().startsWith(QStringLiteral("线程下载表'出错！！原因：")));
}

// A till killed at any statement of its first download: the file opens whole, every table holds
// all its rows or none, and a mark is set only with its table's rows.
TEST_P(DownloadTest, ADownloadKilledAnywhereLeavesEachTableWholeOrAsItWas)
{
    connectAndOpen();
    local().close();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(localFile + QLatin1String(suffix));
    const ConnectParams p = paramsFor(engine());
    const auto runChild = [&](int killAt) {
        tavro::test::ForkedChild child(tavro::test::besideProgram(TAVRO_POS_CHILD));
        child.start({QStringLiteral("download"), p.server, p.pgDatabase, p.dataFolder, dbName, localFile, QStringLiteral("1"), QString::number(killAt)});
        EXPECT_TRUE(child.waitForFinished());
        return QString::fromUtf8(child.readAllStandardOutput());
    };
    const QString full = runChild(0);
    ASSERT_TRUE(full.startsWith(QLatin1String("statements: "))) << full.toStdString();
    const int total = full.mid(12).trimmed().toInt();
    const int step = qMax(1, total / 25);
    for (int killAt = 1; killAt < total; killAt += step) {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(localFile + QLatin1String(suffix));
        runChild(killAt);
        Connection l;
        openLocalFile(l, localFile);
        EXPECT_EQ(l.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const auto n = [&](const char *t) { return l.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t)).toInt(); };
        const int goods = n("JBGoods");
        EXPECT_TRUE(goods == 0 || goods == 3) << "kill at " << killAt;
        EXPECT_EQ(GetDownLogNo(l, QStringLiteral("JBGoods")), goods ? 3 : 0) << "kill at " << killAt;
        const int barcodes = n("JBClothBarCode");
        EXPECT_TRUE(barcodes == 0 || barcodes == 6) << "kill at " << killAt;
        const int details = n("JBCGroupDetail");
        EXPECT_TRUE(details == 0 || details == 3) << "kill at " << killAt;
    }
}

TAVRO_INSTANTIATE_ENGINES(DownloadTest);

} // namespace
} // namespace tavro::test
