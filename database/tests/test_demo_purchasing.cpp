// The demo purchasing documents agree with the postings written beside them, and the demo's
// passwords are the ones the README gives, on both engines.
#include "accounttest.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/numbertext.h"
#include "tavro/platform/passwordhash.h"
#include "tavro/test/booksbalance.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class DemoPurchasingTest : public MigratedTest {
protected:
    int count(const char *sql) { return conn->scalar(QString::fromUtf8(sql)).toInt(); }
};

TEST_P(DemoPurchasingTest, ReturnsReceiptsAndStockAgree)
{
    db::loadModuleStore(*conn);
    db::loadDemoData(*conn);
    // Goods stock and colour x size stock agree in every store.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CKCurrStore s WHERE ABS(COALESCE(s.Quantity,0) - COALESCE((SELECT SUM(c.Quantity) FROM CKCurrStoreCS c "
                    "WHERE c.StoreNo=s.StoreNo AND c.GoodsNo=s.GoodsNo),0)) > 0.0001"),
              0);
    // Headers hold their lines' sums, lines their colour x size rows.
    for (const char *doc : {"CKJHCheck", "JHReOrder"}) {
        SCOPED_TRACE(doc);
        const auto n = [&](const char *sql) { return conn->scalar(QString::fromLatin1(sql).arg(QLatin1String(doc))).toInt(); };
        EXPECT_EQ(n("SELECT COUNT(*) FROM %1 h WHERE ABS(h.Amount - (SELECT SUM(d.Amount) FROM %1Detail d WHERE d.OrderNo=h.OrderNo)) > 0.0001"), 0);
        EXPECT_EQ(n("SELECT COUNT(*) FROM %1Detail d WHERE ABS(d.Quantity - COALESCE((SELECT SUM(c.Quantity) FROM %1DetailCS c "
                    "WHERE c.OrderNo=d.OrderNo AND c.SerialNo=d.SerialNo),0)) > 0.0001"),
                  0);
    }
    // The approved return settled by 清货 names its approved return-out, which names it back.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JHReOrder r JOIN CKJHCheck k ON k.OrderNo=r.CKJHCheckOrderNO AND k.BillOrderNo=r.OrderNo "
                    "WHERE r.CheckFlag=1 AND r.SettleTypeFlag=1 AND k.CheckFlag=1 AND k.InOutTypeNo=2"),
              1);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT ReturnQty FROM JHOrderDetail WHERE OrderNo='1001JD0002' AND SerialNo=1")).toDouble(), 1);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='1001000006' AND StoreNo='1001000001'")).toDouble(), 23 - 6);  // the sales demo delivers six
    // The counters continue after the demo numbers.
    // (the fourth receipt is the mobile client's)
    EXPECT_EQ(count("SELECT OrderNo FROM JBBill WHERE BillName='CKJHCheck'"), 4);
    EXPECT_EQ(count("SELECT OrderNo FROM JBBill WHERE BillName='JHReOrder'"), 1);
}

// The demo's books balance as a shop's must: stock, documents, fulfilments, partners, accounts.
TEST_P(DemoPurchasingTest, BooksBalance)
{
    db::loadModuleStore(*conn);
    db::loadDemoData(*conn);
    EXPECT_BOOKS_BALANCE(*conn);
}

// Every demo line with a unit shows and holds the unit quantity of its own quantity (the counted
// one on a count), as the windows keep it.
TEST_P(DemoPurchasingTest, EveryLineShowsTheUnitQuantityOfItsOwnQuantity)
{
    db::loadModuleStore(*conn);
    db::loadDemoData(*conn);
    int withUnit = 0;
    for (const char *table : {"JHOrderDetail", "XSOrderDetail", "CKJHCheckDetail", "CKXSCheckDetail", "JHReOrderDetail", "XSReOrderDetail",
                              "CKInitStoreDetail", "CKMoveDetail", "CKOtherInOutDetail", "CKCombineDetail", "CKDepartDetail", "CKLoseDetail",
                              "CKCheckDetail", "CKWholeCheckDetail", "CKSaveCheckDetail", "SCTakeMaterialDetail", "SCReturnMaterialDetail",
                              "SCInStoreOrderDetail"}) {
        const QString t = QLatin1String(table);
        const QString q = conn->columnNames(t).contains(QStringLiteral("RealQuantity"), Qt::CaseInsensitive) ? QStringLiteral("RealQuantity")
                                                                                                              : QStringLiteral("Quantity");
        const QString inUnit = QStringLiteral("COALESCE(%1,0)*COALESCE(UnitRate,1)").arg(q);
        withUnit += conn->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COALESCE(Unit,'')<>''").arg(t)).toInt();
        const Dataset off = conn->query(QStringLiteral("SELECT OrderNo, SerialNo, %1 AS Q, UnitQuantity, MixUnit FROM %2 WHERE COALESCE(Unit,'')<>'' "
                                                       "AND (COALESCE(MixUnit,'')<>%3 || Unit OR UnitQuantity IS NULL OR ABS(UnitQuantity-%4)>0.0000000001)")
                                            .arg(q, t, numberToTextSql(inUnit), inUnit));
        for (int r = 0; r < off.rowCount(); ++r)
            ADD_FAILURE() << table << ' ' << off.value(r, 0).toString().toStdString() << '/' << off.value(r, 1).toInt() << ": " << off.value(r, 2).toDouble()
                          << " shown as " << off.value(r, 4).toString().toStdString() << ", " << off.value(r, 3).toString().toStdString();
    }
    EXPECT_GT(withUnit, 20);
}

// The cashiers and the stored-value card C0001 take "1", stored as its hash; the other cards have
// none.
TEST_P(DemoPurchasingTest, ThePasswordsAreTheOnesTheReadmeGivesStoredHashed)
{
    db::loadDemoData(*conn);
    const Dataset rows = conn->query(QStringLiteral("SELECT CashierCode AS Code, Password FROM QTCashier UNION ALL "
                                                    "SELECT CardsCode, Password FROM QTCards ORDER BY 1"));
    QStringList found;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString stored = rows.value(r, QStringLiteral("Password")).toString();
        found << rows.value(r, QStringLiteral("Code")).toString() + QLatin1Char(' ')
                     + (stored.isEmpty() ? QStringLiteral("none") : IsHashedPassword(stored) && VerifyPassword(stored, QStringLiteral("1")) ? QStringLiteral("1") : QStringLiteral("?"));
    }
    EXPECT_EQ(found, (QStringList{QStringLiteral("01 1"), QStringLiteral("02 1"), QStringLiteral("C0001 1"), QStringLiteral("C0002 none"),
                                  QStringLiteral("V0001 none")}));
}

} // namespace

TAVRO_INSTANTIATE_ENGINES(DemoPurchasingTest);
