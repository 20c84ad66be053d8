// Goods data routines on both engines: SKU barcodes, explicit barcodes, private groups, deleting.

#include "coretestsupport.h"
#include "goodsfixture.h"

#include "tavro/core/loginstate.h"
#include "tavro/masterdata/goods.h"
#include "tavro/platform/dataset.h"
#include "tavro/test/engines.h"
#include "tavro/test/programfolder.h"

#include <thread>

using namespace tavro;
using namespace tavro::masterdata;

namespace {

// Runs the goods data routines against a database and compares the rows they leave behind. Each
// test starts from the shared colour and size groups added in SetUp, puts goods in with goods(),
// calls a routine and reads the outcome back through barcodes(), snapshot() or a direct query. The
// two readers turn rows into plain strings, so that a whole result is checked in one comparison.
// The login state is global to the process and is therefore reset after each test.
class GoodsDataTest : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The skip ends only the base SetUp; without this check the lines below would go on to use
        // db() in a skipped test.
        if (IsSkipped())
            return;
        core::Login().OrganCode = QStringLiteral("0101");
        goodstest::addColourSizeGroups(db());
    }
    void TearDown() override
    {
        // Assigning a fresh state clears the organ code along with anything else set during the
        // test, so the next one starts from defaults.
        core::Login() = core::LoginState{};
        SessionTest::TearDown();
    }

    // The code is also stored as the goods name, which matters where a test compares names. The
    // barcode order is 1 unless a test passes another.
    void goods(const QString &no, const QString &code, const QString &barCode, int options, const QString &cg, const QString &sg, int type = 1)
    {
        db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, BarcodeType) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  Params{no, code, code, barCode, options, cg, sg, type});
    }
    // Rows without a BarNo are the composed barcodes, rows with one are the explicit ones. A
    // composed row reads A10138@C1/S1; an explicit row carries its serial as well, as in
    // 690001@C1/001#1.
    QStringList barcodes(const QString &goodsNo, bool composed = true)
    {
        Dataset ds = db().query(QStringLiteral("SELECT BarCode, ColorNo, SizeNo, BarNo FROM JBClothBarCode WHERE GoodsNo=? AND ")
                                    + (composed ? QStringLiteral("BarNo IS NULL") : QStringLiteral("BarNo IS NOT NULL")),
                                Params{goodsNo});
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, 0).toString() + QLatin1Char('@') + ds.value(r, 1).toString() + QLatin1Char('/') + ds.value(r, 2).toString()
                       + (composed ? QString() : QLatin1Char('#') + ds.value(r, 3).toString());
        // The query sets no order and the engines may return rows differently, so the list is
        // sorted here before it is compared.
        out.sort();
        return out;
    }
    // Row counts per table in a fixed order, so two snapshots differ when rows were added or
    // removed, not when a value changed.
    QString snapshot()
    {
        QStringList out;
        for (const char *t : {"JBGoods", "JBClothBarCode", "JBCGroup", "JBCGroupDetail", "JBSGroup", "JBSGroupDetail", "CKCurrStore",
                              "CKCurrStoreCS", "JBGoodsCombine"})
            out << QString::fromLatin1(t) + QLatin1Char('=') + QString::number(count(db(), QString::fromLatin1(t)));
        return out.join(QLatin1Char(' '));
    }
};

TEST_P(GoodsDataTest, ComposedBarcodesFollowOptionAndOrder)
{
    struct Case {
        const char *barCode;
        int options;
        const char *cg;
        const char *sg;
        int type;
        QStringList expected;
    };
    // Colour codes are 01 and 02, size codes 38 and 39. Option 3 uses both, 2 only the size, 1
    // only the colour and 0 neither, with 001 standing in for the unused side. Order 1 gives A1 +
    // 01 + 38 = A10138, and order 2 gives A1 + 38 + 01 = A13801. In the third case the barcode is
    // empty, so the goods code K3 is the base: K33801.
    const Case cases[] = {
        {"A1", 3, "G1", "H1", 1, {"A10138@C1/S1", "A10139@C1/S2", "A10238@C2/S1", "A10239@C2/S2"}},
        {"A1", 3, "G1", "H1", 2, {"A13801@C1/S1", "A13802@C2/S1", "A13901@C1/S2", "A13902@C2/S2"}},
        {"", 3, "G1", "H1", 2, {"K33801@C1/S1", "K33802@C2/S1", "K33901@C1/S2", "K33902@C2/S2"}},
        {"A1", 2, "001", "H1", 1, {"A138@001/S1", "A139@001/S2"}},
        {"A1", 1, "G1", "001", 1, {"A101@C1/001", "A102@C2/001"}},
        {"A1", 0, "001", "001", 1, {"A1@001/001"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The counter is raised here and used again for the code, so the third case becomes goods
        // 03 with code K3, which its expected barcodes depend on.
        const QString no = QStringLiteral("0%1").arg(++n);
        SCOPED_TRACE(no.toStdString());
        goods(no, QStringLiteral("K%1").arg(n), QString::fromLatin1(c.barCode), c.options, QString::fromLatin1(c.cg),
              QString::fromLatin1(c.sg), c.type);
        GenerateClothBarcodes(db(), no);
        EXPECT_EQ(barcodes(no), c.expected);
    }
}

TEST_P(GoodsDataTest, RegeneratingKeepsExplicitBarcodesAndAnEmptyBaseKeepsOldRows)
{
    goods(QStringLiteral("01"), QStringLiteral("K1"), QStringLiteral("A1"), 1, QStringLiteral("G1"), QStringLiteral("001"));
    goods(QStringLiteral("02"), QStringLiteral("K2"), QStringLiteral("B2"), 0, QStringLiteral("001"), QStringLiteral("001"));
    GenerateClothBarcodes(db(), QStringLiteral("01"));
    GenerateClothBarcodes(db(), QStringLiteral("02"));
    // The empty first field is the serial: this line has none yet and receives 1 on saving, as the
    // #1 below shows.
    QList<SkuBarcodeLine> lines{{QString(), QStringLiteral("01"), QStringLiteral("690001"), QStringLiteral("C1"), QStringLiteral("001")}};
    SaveSkuBarcodes(db(), lines);

    // A new base and no colours: the composed rows A101 and A102 must give way to the single Z9,
    // while the explicit 690001 stays although its colour is no longer in use.
    db().exec(QStringLiteral("UPDATE JBGoods SET BarCode='Z9', CSOptions=0, CGroupNo='001' WHERE GoodsNo='01'"));
    GenerateClothBarcodes(db(), QStringLiteral("01"));
    EXPECT_EQ(barcodes(QStringLiteral("01")), QStringList{QStringLiteral("Z9@001/001")});
    EXPECT_EQ(barcodes(QStringLiteral("01"), false), QStringList{QStringLiteral("690001@C1/001#1")});
    EXPECT_EQ(barcodes(QStringLiteral("02")), QStringList{QStringLiteral("B2@001/001")});

    // With neither a barcode nor a goods code there is nothing to compose from, so the call leaves
    // the old Z9 row in place instead of clearing it.
    db().exec(QStringLiteral("UPDATE JBGoods SET BarCode='', GoodsCode='' WHERE GoodsNo='01'"));
    GenerateClothBarcodes(db(), QStringLiteral("01"));
    EXPECT_EQ(barcodes(QStringLiteral("01")), QStringList{QStringLiteral("Z9@001/001")});
}

// Serials are numeric (10 follows 9), re-saving keeps them, and no save touches composed rows.
TEST_P(GoodsDataTest, ExplicitBarcodesTakeNumericSerialsAndKeepThem)
{
    goods(QStringLiteral("01"), QStringLiteral("K1"), QStringLiteral("A1"), 3, QStringLiteral("G1"), QStringLiteral("H1"));
    goods(QStringLiteral("02"), QStringLiteral("K2"), QStringLiteral("B2"), 0, QStringLiteral("001"), QStringLiteral("001"));
    GenerateClothBarcodes(db(), QStringLiteral("01"));
    GenerateClothBarcodes(db(), QStringLiteral("02"));
    // Serial 9 belongs to another goods, so the next number must be drawn across all goods.
    // Compared as text, 9 sorts after 10, and a maximum taken that way would hand out 10 again and
    // again.
    db().exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo, BarNo) VALUES ('02', 'OLD9', '001', '001', 9)"));
    // The quote and the percent sign would upset a statement built by joining text or a LIKE
    // search; they have to be stored and found as plain characters.
    QList<SkuBarcodeLine> lines{{QString(), QStringLiteral("01"), QStringLiteral("X-'1%"), QStringLiteral("C1"), QStringLiteral("S1")},
                                {QString(), QStringLiteral("01"), QStringLiteral("X2"), QStringLiteral("C2"), QStringLiteral("S2")}};
    SaveSkuBarcodes(db(), lines);
    // The save writes the new serials into the caller's lines. The second save passes the same
    // lines with serials filled in, and they must come back unchanged.
    EXPECT_EQ(lines.at(0).barNo, QStringLiteral("10"));
    EXPECT_EQ(lines.at(1).barNo, QStringLiteral("11"));
    SaveSkuBarcodes(db(), lines);
    EXPECT_EQ(barcodes(QStringLiteral("01"), false),
              (QStringList{QStringLiteral("X-'1%@C1/S1#10"), QStringLiteral("X2@C2/S2#11")}));
    // Two colours by two sizes give four composed rows, the same number as before the explicit
    // saves.
    EXPECT_EQ(barcodes(QStringLiteral("01")).size(), 4);
    EXPECT_EQ(barcodes(QStringLiteral("02")).size(), 1);
    EXPECT_EQ(barcodes(QStringLiteral("02"), false), QStringList{QStringLiteral("OLD9@001/001#9")});

    SkuHit hit;
    ASSERT_TRUE(FindSkuBarcode(db(), QStringLiteral("X-'1%"), hit));
    EXPECT_EQ(hit.goodsNo + hit.colorNo + hit.sizeNo, QStringLiteral("01C1S1"));
    // As a LIKE pattern X-% would match the barcode above; the lookup must compare exactly and
    // find nothing.
    EXPECT_FALSE(FindSkuBarcode(db(), QStringLiteral("X-%"), hit));
}

// A goods' private groups are found by the goods key: a shared group whose name equals the goods
// code is never touched; re-saving keeps the group's number; deleting removes only its own.
TEST_P(GoodsDataTest, PrivateGroupsBelongToTheirGoodsByKey)
{
    // An empty list counts as generic, and so does 001 alone. One real colour next to 001 is
    // enough to make it not generic.
    EXPECT_TRUE(IsGenericOnly({}));
    EXPECT_TRUE(IsGenericOnly({QStringLiteral("001")}));
    EXPECT_FALSE(IsGenericOnly({QStringLiteral("001"), QStringLiteral("C1")}));
    EXPECT_FALSE(IsGenericOnly({QStringLiteral("C1")}));

    // A shared group with no GoodsNo whose name equals the goods code K1. A routine that searched
    // by name would overwrite or delete it.
    db().exec(QStringLiteral("INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES ('G2', 'K1')"));
    db().exec(QStringLiteral("INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('G2', 'C1')"));
    goods(QStringLiteral("0101000001"), QStringLiteral("K1"), QString(), 3, QStringLiteral("001"), QStringLiteral("001"));

    const QString first = WritePrivateGroup(db(), true, QStringLiteral("0101000001"), QStringLiteral("K1"), {QStringLiteral("C2"), QStringLiteral("C1")});
    EXPECT_EQ(first, QStringLiteral("0101000001"));
    // Writing again replaces the members instead of adding to them: C2 and C1 become C1 alone,
    // hence the count of 1 below, and the number stays the same.
    const QString again = WritePrivateGroup(db(), true, QStringLiteral("0101000001"), QStringLiteral("K1"), {QStringLiteral("C1")});
    EXPECT_EQ(again, first);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBCGroupDetail WHERE CGroupNo=?"), Params{first}).toInt(), 1);
    // Colour and size groups live in separate tables, so both can carry the goods' key as their
    // number.
    const QString sizes = WritePrivateGroup(db(), false, QStringLiteral("0101000001"), QStringLiteral("K1"), {QStringLiteral("S2")});
    EXPECT_EQ(sizes, QStringLiteral("0101000001"));
    db().exec(QStringLiteral("UPDATE JBGoods SET CGroupNo=?, SGroupNo=? WHERE GoodsNo='0101000001'"), Params{first, sizes});

    {
        // The deletion touches several tables, so it runs inside a transaction that the caller
        // opens and commits.
        Transaction t(db());
        DeleteGoods(db(), QStringLiteral("0101000001"));
        t.commit();
    }
    EXPECT_EQ(count(db(), QStringLiteral("JBGoods")), 0);
    // The shared G2 and G1 and the reserved 001 must all still be there, which makes three.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBCGroup WHERE CGroupNo IN ('G2', 'G1', '001')")).toInt(), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBCGroupDetail WHERE CGroupNo='G2'")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBCGroup WHERE GoodsNo IS NOT NULL")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBSGroup WHERE GoodsNo IS NOT NULL")).toInt(), 0);
}

TEST_P(GoodsDataTest, GoodsWithStockIsNotDeletedAndNothingChanges)
{
    goods(QStringLiteral("01"), QStringLiteral("K1"), QStringLiteral("A1"), 3, QStringLiteral("G1"), QStringLiteral("H1"));
    GenerateClothBarcodes(db(), QStringLiteral("01"));
    db().exec(QStringLiteral("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('01', 'X', 1)"));
    // One store holds 5 and the other 0. A row with zero quantity is no obstacle by itself, as the
    // second half of the test shows; the 5 is what blocks the deletion.
    db().exec(QStringLiteral("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity) VALUES ('01', 'ST1', 5), ('01', 'ST2', 0)"));
    db().exec(QStringLiteral("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES "
                             "('01', 'ST1', 'C1', 'S1', 5), ('01', 'ST1', 'C2', 'S1', 0), ('01', 'ST2', 'C1', 'S1', 0)"));
    const QString before = snapshot();
    {
        Transaction t(db());
        // The refusal comes as an exception and the transaction is left without a commit, so the
        // counts afterwards must equal those taken before.
        const DbError e = test::thrownBy([&] { DeleteGoods(db(), QStringLiteral("01")); });
        EXPECT_EQ(e.text(), QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
    }
    EXPECT_EQ(snapshot(), before);

    // Once the stock is gone the goods goes with every row that hangs on it.
    db().exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=0"));
    db().exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=0"));
    {
        Transaction t(db());
        DeleteGoods(db(), QStringLiteral("01"));
        t.commit();
    }
    // Only the goods' own rows are gone. The colour and size groups remain with two groups and
    // three details each, since G1 and H1 are shared and not private to the goods.
    EXPECT_EQ(snapshot(), QStringLiteral("JBGoods=0 JBClothBarCode=0 JBCGroup=2 JBCGroupDetail=3 JBSGroup=2 JBSGroupDetail=3 CKCurrStore=0 "
                                         "CKCurrStoreCS=0 JBGoodsCombine=0"));
}

TEST_P(GoodsDataTest, GroupsInUseOrReservedAreNotDeleted)
{
    goods(QStringLiteral("01"), QStringLiteral("K1"), QStringLiteral("A1"), 1, QStringLiteral("G1"), QStringLiteral("001"));
    // A stopped goods still counts as using its group, so G1 must be refused below.
    db().exec(QStringLiteral("UPDATE JBGoods SET StopFlag=1"));
    // No goods uses colour group 001 here, so this refusal comes from the number being reserved
    // and not from use.
    EXPECT_EQ(test::thrownBy([&] { DeleteGroup(db(), true, QStringLiteral("001")); }).text(), QStringLiteral("不能删除系统数据！"));
    EXPECT_EQ(test::thrownBy([&] { DeleteGroup(db(), true, QStringLiteral("G1")); }).text(), QStringLiteral("已发生业务，不能删除！"));
    // The goods has size group 001, which leaves H1 unused. It goes with its details, and only 001
    // with its one detail remains.
    DeleteGroup(db(), false, QStringLiteral("H1"));
    EXPECT_EQ(count(db(), QStringLiteral("JBSGroup")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("JBSGroupDetail")), 1);
}

// The sheet's rows resolve against each goods' own groups; the rest are left out, a quote and a %
// in a code are plain text, and a sheet without a required title is refused with its name.
TEST_P(GoodsDataTest, ImportSheetResolvesRowsAgainstTheGoodsGroups)
{
    // The colour exists but is not in group G1, so rows naming it for K1 must not resolve.
    db().exec(QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C3', '03', '绿')"));
    goods(QStringLiteral("01"), QStringLiteral("K1"), QStringLiteral("A1"), 3, QStringLiteral("G1"), QStringLiteral("H1"));
    goods(QStringLiteral("02"), QStringLiteral("K2"), QStringLiteral("B2"), 0, QStringLiteral("001"), QStringLiteral("001"));
    goods(QStringLiteral("03"), QStringLiteral("K'1"), QStringLiteral("C1"), 3, QStringLiteral("G1"), QStringLiteral("H1"));

    const QList<ImportedSku> rows = ReadSkuBarcodeSheet(db(), tavro::test::besideProgram(TAVRO_TEST_DATA "/skubarcodes.xls"));
    QStringList got;
    for (const ImportedSku &r : rows)
        got << QStringList{r.barCode, r.goodsNo, r.goodsCode, r.goodsName, r.colorNo, r.colorCode, r.colorName, r.sizeNo, r.sizeCode, r.sizeName}
                   .join(QLatin1Char('|'));
    // The names 衬衫 and 裤子 can only come from the sheet, because goods() stored the code as the
    // name. The third row has neither a colour nor a size group of its own and resolves to the
    // generic 001 for both.
    EXPECT_EQ(got, (QStringList{QStringLiteral("690001|01|K1|衬衫|C1|01|红|S1|38|38码"), QStringLiteral("690002|01|K1|衬衫|C2|02|蓝|S2|39|39码"),
                                QStringLiteral("690008|02|K2|裤子|001|00|通用色|001|00|通用码")}));

    SkuHit hit;
    // 绿 is a known colour, but K1's group holds only C1 and C2, so the row is turned down.
    EXPECT_FALSE(ResolveImportedSku(db(), QStringLiteral("K1"), QStringLiteral("绿"), QStringLiteral("38码"), hit));
    EXPECT_FALSE(ResolveImportedSku(db(), QStringLiteral("K%"), QStringLiteral("红"), QStringLiteral("38码"), hit));
    ASSERT_TRUE(ResolveImportedSku(db(), QStringLiteral("K'1"), QStringLiteral("红"), QStringLiteral("39码"), hit));
    EXPECT_EQ(hit.goodsNo + hit.colorNo + hit.sizeNo, QStringLiteral("03C1S2"));

    try {
        ReadSkuBarcodeSheet(db(), tavro::test::besideProgram(TAVRO_TEST_DATA "/skubarcodes_nobarcode.xls"));
        // Reached only if the call did not throw; without it a sheet that was wrongly accepted
        // would let the test pass.
        ADD_FAILURE() << "a sheet without barcodes was read";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("条形码"))) << e.text().toStdString();
    }
}

// Two workstations saving explicit SKU barcodes at once never draw one serial: a later delete of
// one's barcode cannot take the other's.
TEST_P(GoodsDataTest, TwoWorkstationsSavingBarcodesAtOnceDrawDifferentSerials)
{
    goods(QStringLiteral("G1"), QStringLiteral("K1"), QStringLiteral("A1"), 3, QStringLiteral("G1"), QStringLiteral("H1"));
    constexpr int kSaves = 15;
    // One slot per thread, so the two never write to the same string, and the checks are made in
    // the main thread after both have ended.
    QString failure[2];
    auto workstation = [&](int id) {
        // An exception that leaves a thread's function ends the whole program, so database errors
        // are caught here and reported later.
        try {
            // Each thread opens its own connection to the same test database, as two separate
            // workstations would.
            Connection c;
            c.open(test::paramsFor(engine(), dbName));
            for (int i = 0; i < kSaves; ++i) {
                // The barcodes differ by thread and round, for example W0-3 and W1-3, so only the
                // serials can collide.
                QList<SkuBarcodeLine> lines{{QString(), QStringLiteral("G1"), QStringLiteral("W%1-%2").arg(id).arg(i), QStringLiteral("C1"),
                                             QStringLiteral("S1")}};
                // Drawing the serial and storing the row share one transaction, and each round
                // commits before the next begins.
                Transaction t(c);
                SaveSkuBarcodes(c, lines);
                t.commit();
            }
        } catch (const DbError &e) {
            failure[id] = e.text() + QLatin1Char(' ') + e.detail();
        }
    };
    std::thread a(workstation, 0);
    std::thread b(workstation, 1);
    a.join();
    b.join();
    ASSERT_EQ(failure[0], QString());
    ASSERT_EQ(failure[1], QString());
    // Two threads with 15 saves each must leave 30 different serials; a number drawn twice would
    // lower the distinct count.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(DISTINCT BarNo) FROM JBClothBarCode WHERE BarNo IS NOT NULL")).toInt(), 2 * kSaves);
}

TAVRO_INSTANTIATE_ENGINES(GoodsDataTest);

} // namespace
