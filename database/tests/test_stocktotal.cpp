// The stock total (仓库出入库汇总表) sums each kind of stock document per goods before adding
// the kinds together. Its figures are compared with a plain reading of the same rule, every line
// one signed movement summed per goods in one grouping, over a small set that holds every kind of
// document the total sums, approved and not, red copies, two stores, goods with and without
// colours and sizes, and dates on both sides of the period's bounds.
#include "accounttest.h"

#include "tavro/database/stock.h"
#include "tavro/platform/dataset.h"

#include <cmath>

using namespace tavro;
using namespace tavro::test;

namespace {

// Every approved stock line is one signed movement; the movements are summed per goods at once.
const char *const kLineByLine = R"sql(
WITH g AS (
  SELECT a.GoodsNo, a.GoodsCode, a.GoodsName, a.Model, a.BaseUnit, t.GoodsTypeName
  FROM JBGoods a LEFT JOIN JBGoodsType t ON t.GoodsTypeNo=a.GoodsTypeNo LEFT JOIN JBBrand b ON b.BrandNo=a.BrandNo
  WHERE (COALESCE(:GoodsTypeCode,'')='' OR t.AutoCode LIKE :GoodsTypeCode || '%')
    AND (COALESCE(:GoodsTypeName,'')='' OR t.GoodsTypeName LIKE '%' || :GoodsTypeName || '%')
    AND (COALESCE(:GoodsCode,'')='' OR a.GoodsCode LIKE '%' || :GoodsCode || '%')
    AND (COALESCE(:GoodsName,'')='' OR a.GoodsName LIKE '%' || :GoodsName || '%')
    AND (COALESCE(:BrandNAme,'')='' OR b.BrandName=:BrandNAme)
),
mv AS (
  SELECT h.OrderNo, h.OrderDate, CASE WHEN h.InOutTypeNo=2 THEN '进货退货' ELSE '进货收货' END AS Type, 'B' AS Kind,
         COALESCE(d.StoreNo,h.StoreNo) AS StoreNo, d.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         (CASE WHEN h.InOutTypeNo=2 THEN -1 ELSE 1 END)*COALESCE(d.Quantity,0) AS Quantity,
         (CASE WHEN h.InOutTypeNo=2 THEN -1 ELSE 1 END)*COALESCE(d.CKAmount,0) AS CKAmount
  FROM CKJHCheckDetail d JOIN CKJHCheck h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, CASE WHEN h.InOutTypeNo=2 THEN '销售退货' ELSE '销售出货' END, 'S',
         COALESCE(d.StoreNo,h.StoreNo), d.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         (CASE WHEN h.InOutTypeNo=2 THEN 1 ELSE -1 END)*COALESCE(d.Quantity,0),
         (CASE WHEN h.InOutTypeNo=2 THEN 1 ELSE -1 END)*COALESCE(d.CKAmount,0)
  FROM CKXSCheckDetail d JOIN CKXSCheck h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '调拨出库', 'O', h.OutStoreNo, d.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         -COALESCE(d.Quantity,0), -COALESCE(d.CKAmount,0)
  FROM CKMoveDetail d JOIN CKMove h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '调拨入库', 'O', h.InStoreNo, d.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         COALESCE(d.Quantity,0), COALESCE(d.CKAmount,0)
  FROM CKMoveDetail d JOIN CKMove h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, CASE WHEN h.InOutFlag=0 THEN '其他入库' ELSE '其他出库' END, 'O', h.StoreNo, d.GoodsNo,
         h.DepartmentNo, h.EmployeeNo,
         (CASE WHEN h.InOutFlag=0 THEN 1 ELSE -1 END)*COALESCE(d.Quantity,0),
         (CASE WHEN h.InOutFlag=0 THEN 1 ELSE -1 END)*COALESCE(d.CKAmount,0)
  FROM CKOtherInOutDetail d JOIN CKOtherInOut h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate AND h.InOutFlag IN (0,1)
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '组装出库', 'O', h.StoreNo, d.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         -COALESCE(d.Quantity,0), -COALESCE(d.CKAmount,0)
  FROM CKCombineDetail d JOIN CKCombine h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '组装入库', 'O', h.StoreNo, h.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         COALESCE(h.Quantity,0), COALESCE(h.CKAmount,0)
  FROM CKCombine h JOIN g ON g.GoodsNo=h.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '拆分入库', 'O', h.StoreNo, d.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         COALESCE(d.Quantity,0), COALESCE(d.CKAmount,0)
  FROM CKDepartDetail d JOIN CKDepart h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '拆分出库', 'O', h.StoreNo, h.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         -COALESCE(h.Quantity,0), -COALESCE(h.CKAmount,0)
  FROM CKDepart h JOIN g ON g.GoodsNo=h.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, CASE WHEN d.Quantity<0 THEN '盘亏出库' ELSE '盘盈入库' END, 'O', h.StoreNo, d.GoodsNo,
         h.DepartmentNo, h.EmployeeNo, COALESCE(d.Quantity,0), COALESCE(d.CKAmount,0)
  FROM CKCheckDetail d JOIN CKCheck h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, CASE WHEN d.Quantity<0 THEN '盘亏出库' ELSE '盘盈入库' END, 'O', h.StoreNo, d.GoodsNo,
         h.DepartmentNo, h.EmployeeNo, COALESCE(d.Quantity,0), COALESCE(d.CKAmount,0)
  FROM CKWholeCheckDetail d JOIN CKWholeCheck h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '期初录入', 'O', h.StoreNo, d.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         COALESCE(d.Quantity,0), COALESCE(d.CKAmount,0)
  FROM CKInitStoreDetail d JOIN CKInitStore h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '生产加工退料', 'O', h.StoreNo, d.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         COALESCE(d.Quantity,0), 0.0
  FROM SCReturnMaterialDetail d JOIN SCReturnMaterial h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '生产加工验收入库', 'O', h.StoreNo, d.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         COALESCE(d.Quantity,0), COALESCE(d.CKAmount,0)
  FROM SCInStoreOrderDetail d JOIN SCInStoreOrder h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '生产加工领料', 'O', h.StoreNo, d.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         -COALESCE(d.Quantity,0), -COALESCE(d.CKAmount,0)
  FROM SCTakeMaterialDetail d JOIN SCTakeMaterial h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '报损出库', 'O', h.StoreNo, d.GoodsNo, h.DepartmentNo, h.EmployeeNo,
         -COALESCE(d.Quantity,0), -COALESCE(d.CKAmount,0)
  FROM CKLoseDetail d JOIN CKLose h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE h.CheckFlag=1 AND h.OrderDate < :EndDate
  UNION ALL
  SELECT h.OrderNo, h.OrderDate, '商城发货', 'S', h.StoreNo, d.GoodsNo, NULL, NULL,
         -COALESCE(d.Quantity,0), -COALESCE(d.CKAmount,0)
  FROM B2CCKXSCheckDetail d JOIN B2CCKXSCheck h ON h.OrderNo=d.OrderNo JOIN g ON g.GoodsNo=d.GoodsNo || ''
  WHERE (h.B2CDeliveryid IS NOT NULL OR (h.RedFlag=1 AND EXISTS (SELECT 1 FROM B2CCKXSCheck o WHERE o.B2CDeliveryid IS NOT NULL AND h.Memo='冲红单据[' || o.OrderNo || ']'))) AND h.OrderDate < :EndDate
),
m AS (
  SELECT mv.GoodsNo, mv.Kind, mv.Quantity, mv.CKAmount, CASE WHEN mv.OrderDate < :BeginDate THEN 0 ELSE 1 END AS Now
  FROM mv
  WHERE (COALESCE(:StoreName,'')='' OR mv.StoreNo IN (SELECT s.StoreNo FROM JBStore s WHERE s.StoreName=:StoreName))
    AND (COALESCE(:DepartmentName,'')='' OR mv.DepartmentNo IN (SELECT dp.DepartmentNo FROM JBDepartMent dp WHERE dp.DepartmentName=:DepartmentName))
    AND (COALESCE(:EmployeeName,'')='' OR mv.EmployeeNo IN (SELECT e.EmployeeNo FROM JBEmployee e WHERE e.EmployeeName=:EmployeeName))
),
t AS (
  SELECT m.GoodsNo,
         SUM(CASE WHEN m.Now=0 THEN m.Quantity ELSE 0.0 END) AS BeginQuantity,
         SUM(CASE WHEN m.Now=0 THEN m.CKAmount ELSE 0.0 END) AS BeginAmount,
         SUM(CASE WHEN m.Now=1 AND m.Kind='B' THEN m.Quantity ELSE 0.0 END) AS TBuyQuantity,
         SUM(CASE WHEN m.Now=1 AND m.Kind='B' THEN m.CKAmount ELSE 0.0 END) AS TBuyAmount,
         SUM(CASE WHEN m.Now=1 AND m.Kind='O' AND m.Quantity>=0 THEN m.Quantity ELSE 0.0 END) AS TNotBuyQuantity,
         SUM(CASE WHEN m.Now=1 AND m.Kind='O' AND m.Quantity>=0 THEN m.CKAmount ELSE 0.0 END) AS TNotBuyAmount,
         SUM(CASE WHEN m.Now=1 AND m.Kind='S' THEN -m.Quantity ELSE 0.0 END) AS TSaleQuantity,
         SUM(CASE WHEN m.Now=1 AND m.Kind='S' THEN -m.CKAmount ELSE 0.0 END) AS TSaleAmount,
         SUM(CASE WHEN m.Now=1 AND m.Kind='O' AND m.Quantity<0 THEN -m.Quantity ELSE 0.0 END) AS TNotSaleQuantity,
         SUM(CASE WHEN m.Now=1 AND m.Kind='O' AND m.Quantity<0 THEN -m.CKAmount ELSE 0.0 END) AS TNotSaleAmount,
         SUM(m.Quantity) AS EndQuantity, SUM(m.CKAmount) AS EndAmount, SUM(m.Now) AS Moves
  FROM m GROUP BY m.GoodsNo
)
SELECT g.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, g.GoodsTypeName,
       t.BeginQuantity, t.BeginAmount, t.TBuyQuantity, t.TBuyAmount, t.TNotBuyQuantity, t.TNotBuyAmount,
       t.TSaleQuantity, t.TSaleAmount, t.TNotSaleQuantity, t.TNotSaleAmount, t.EndQuantity, t.EndAmount
FROM g JOIN t ON t.GoodsNo=g.GoodsNo
WHERE COALESCE(:ShowExecute,'0')<>'1' OR t.Moves>0
ORDER BY g.GoodsCode
)sql";

// Looks the statement up by its DataNo in the list the program ships, not in XTSqlData, so the
// tests judge the text built into the program. When no module has that number the result is an
// empty string, which the comparison test asserts against before it runs anything.
QString shippedTotal()
{
    for (const db::ModuleSql &m : db::shippedModules())
        if (m.dataNo == QLatin1String("SQLQryCKTotal"))
            return m.sql;
    return {};
}

// Fixture for both stock total tests. SetUp fills a migrated database through the small insert
// helpers below it, so that a document can be written as one short row: doc() for headers, lines()
// for their goods, cells() for colour and size quantities, exec() for the columns those helpers
// don't take.
class StockTotalTest : public MigratedTest {
protected:
    // Within each kind the order is headers, lines, then corrections by UPDATE, since an UPDATE
    // touches just the rows already there. Quantities and amounts are kept to multiples of a
    // quarter, which a double holds exactly. The tests compare sums with plain equality, so a new
    // line of, say, 0.1 could fail them through rounding alone.
    void SetUp() override
    {
        MigratedTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so control comes back
        // here. Without this check the inserts would run with no database prepared for them.
        if (IsSkipped())
            return;
        // The documents refer to K1 and K2, while the StoreName condition works with the names.
        // The same split holds for departments and employees below, so a changed name must be
        // changed in the test cases too.
        rows("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES (?,?,?)", {{"K1", "01", "总仓"}, {"K2", "02", "门店"}});
        rows("INSERT INTO JBDepartMent (DepartmentNo, DepartmentName) VALUES (?,?)", {{"D1", "采购部"}, {"D2", "销售部"}});
        rows("INSERT INTO JBEmployee (EmployeeNo, EmployeeName) VALUES (?,?)", {{"E1", "张三"}, {"E2", "李四"}});
        rows("INSERT INTO JBBrand (BrandNo, BrandCode, BrandName) VALUES (?,?,?)", {{"B1", "B1", "海风"}, {"B2", "B2", "山野"}});
        // AutoCode carries the tree of types: a child's code starts with its parent's. The
        // condition GoodsTypeCode is matched as a prefix, so 0001 finds T1 (0001) and T2
        // (00010001) but not T3 (0002).
        rows("INSERT INTO JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, AutoCode) VALUES (?,?,?,?)",
             {{"T1", "01", "上装", "0001"}, {"T2", "02", "衬衫", "00010001"}, {"T3", "03", "鞋", "0002"}});
        // G2 is kept by colour and size (its lines carry cells); G5 moves only before the period,
        // G6 only after it, and G7 never.
        rows("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BrandNo, GoodsTypeNo, CSOptions) VALUES (?,?,?,?,?,?)",
             {{"G1", "SP001", "衬衫", "B1", "T2", 0}, {"G2", "SP002", "夹克", "B1", "T1", 1}, {"G3", "SP003", "跑鞋", "B2", "T3", 0},
              {"G4", "SP004", "组合套装", "B2", "T1", 0}, {"G5", "SP005", "旧款", "B1", "T2", 0}, {"G6", "SP006", "新款", "B2", "T3", 0},
              {"G7", "SP007", "未动", "B2", "T3", 0}});

        // Purchases: receipts and returns, one unapproved, a line kept in another store, a receipt
        // reversed by its red copy, and the period's bounds.
        doc("CKJHCheck", "InOutTypeNo", {{"JR1", "2026-02-27 10:00:00", "K1", 1, 1, "D1", "E1"},
                                          {"JR2", "2026-03-01 00:00:00", "K1", 1, 1, "D1", "E1"},
                                          {"JR3", "2026-03-10 09:30:00", "K1", 2, 1, "D2", "E2"},
                                          {"JR4", "2026-03-12 09:30:00", "K1", 1, 0, "D1", "E1"},
                                          {"JR5", "2026-03-31 23:59:59", "K2", 1, 1, "D1", "E2"},
                                          {"JR6", "2026-04-01 00:00:00", "K1", 1, 1, "D1", "E1"},
                                          {"JR7", "2026-03-15 11:00:00", "K1", 1, 1, "D2", "E1"},
                                          {"JR8", "2026-03-16 11:00:00", "K1", 1, 1, "D2", "E1"}});
        // The reference query doesn't look at RedFlag or Memo for purchases. The pair cancels
        // because JR8 is an ordinary receipt with a negative line: 2 and -2 of G3 leave SP003 with
        // the 8 of JR5 as its purchases.
        exec("UPDATE CKJHCheck SET RedFlag=1 WHERE OrderNo IN ('JR7','JR8')");
        exec("UPDATE CKJHCheck SET Memo='冲红单据[JR7]' WHERE OrderNo='JR8'");
        lines("CKJHCheckDetail", {{"JR1", "G1", 10.0, 500.0}, {"JR1", "G2", 6.0, 360.0}, {"JR1", "G5", 3.0, 30.0},
                                  {"JR2", "G1", 4.0, 200.0}, {"JR2", "G2", 2.5, 150.0}, {"JR3", "G1", 1.0, 50.0},
                                  {"JR4", "G1", 99.0, 990.0}, {"JR5", "G3", 8.0, 640.0}, {"JR6", "G1", 7.0, 350.0},
                                  {"JR6", "G6", 1.0, 10.0}, {"JR7", "G3", 2.0, 160.0}, {"JR8", "G3", -2.0, -160.0}});
        // A line's own store goes before its header's. JR2 is a K1 document, yet these 2.5 of G2
        // belong to K2, so a total filtered by store must look at the line first and fall back to
        // the header only when the line has none.
        exec("UPDATE CKJHCheckDetail SET StoreNo='K2' WHERE OrderNo='JR2' AND GoodsNo='G2'");
        // The amount of 30 stays while the quantity becomes null. With the issue QT4 of 1 for 10
        // this gives SP005 an opening quantity of 0 - 1 = -1 and an opening amount of 30 - 10 =
        // 20.
        exec("UPDATE CKJHCheckDetail SET Quantity=NULL WHERE OrderNo='JR1' AND GoodsNo='G5'");
        // Each cell repeats the whole quantity of its line. The reference reads the lines and
        // never the cells, so a statement that added both would count the 6 of JR1 twice.
        cells("CKJHCheckDetailCS", {{"JR1", 2, 6.0}, {"JR2", 2, 2.5}});

        // Sales: deliveries and returns, one unapproved.
        doc("CKXSCheck", "InOutTypeNo", {{"XS1", "2026-02-28 08:00:00", "K1", 1, 1, "D2", "E2"},
                                          {"XS2", "2026-03-05 08:00:00", "K1", 1, 1, "D2", "E2"},
                                          {"XS3", "2026-03-06 08:00:00", "K2", 2, 1, "D2", "E1"},
                                          {"XS4", "2026-03-07 08:00:00", "K1", 1, 0, "D2", "E2"}});
        // A return takes away from sales and doesn't count as a receipt: SP002 sells 1.5 in XS2
        // and gets 0.5 back in XS3, which leaves 1 sold. Unapproved XS4 is large on purpose of the
        // comparison: counted by mistake, its 50 would show at once in SP001.
        lines("CKXSCheckDetail", {{"XS1", "G1", 2.0, 100.0}, {"XS2", "G1", 3.0, 150.0}, {"XS2", "G2", 1.5, 90.0},
                                  {"XS3", "G2", 0.5, 30.0}, {"XS4", "G1", 50.0, 2500.0}});
        // The serials follow the lines above: G2 is the second line of XS2 but the first of XS3.
        cells("CKXSCheckDetailCS", {{"XS2", 2, 1.5}, {"XS3", 1, 0.5}});

        // Transfers, other receipts and issues (and a kind the total does not count), losses.
        doc("CKMove", nullptr, {{"DB1", "2026-03-08 10:00:00", nullptr, 0, 1, "D1", "E1"}, {"DB2", "2026-03-09 10:00:00", nullptr, 0, 0, "D1", "E1"}});
        // There is no WHERE, so both transfers go from K1 to K2. One transfer line makes two
        // movements: the 2 of G1 in DB1 leave K1 and enter K2. Over both stores they cancel in the
        // closing stock but still show in the other receipts and in the other issues; filtered by
        // one store, just one side remains.
        exec("UPDATE CKMove SET OutStoreNo='K1', InStoreNo='K2'");
        lines("CKMoveDetail", {{"DB1", "G1", 2.0, 100.0}, {"DB1", "G2", 1.0, 60.0}, {"DB2", "G1", 5.0, 250.0}});
        // InOutFlag 0 is a receipt and 1 an issue. QT3 has 2, which the reference leaves out, so
        // its 9 of G3 must not appear in any figure.
        doc("CKOtherInOut", "InOutFlag", {{"QT1", "2026-03-03 10:00:00", "K2", 0, 1, "D1", "E2"},
                                          {"QT2", "2026-03-04 10:00:00", "K2", 1, 1, "D1", "E2"},
                                          {"QT3", "2026-03-04 11:00:00", "K2", 2, 1, "D1", "E2"},
                                          {"QT4", "2026-02-20 11:00:00", "K1", 1, 1, "D2", "E1"}});
        // The negative lines test that the resulting sign, not the document's kind, picks the
        // column. The receipt QT1 with -1 of G1 counts as 1 issued; the issue QT2 with -0.5 of G2
        // turns into +0.5 and counts as received.
        lines("CKOtherInOutDetail", {{"QT1", "G3", 2.0, 30.0}, {"QT1", "G1", -1.0, -50.0}, {"QT2", "G3", 1.0, 15.0},
                                     {"QT2", "G2", -0.5, -30.0}, {"QT3", "G3", 9.0, 99.0}, {"QT4", "G5", 1.0, 10.0}});
        // BS2 repeats BS1 without approval. If it counted, SP001's other issues would be 8.75
        // instead of 7.75.
        doc("CKLose", nullptr, {{"BS1", "2026-03-20 10:00:00", "K1", 0, 1, "D2", "E2"}, {"BS2", "2026-03-21 10:00:00", "K1", 0, 0, "D2", "E2"}});
        lines("CKLoseDetail", {{"BS1", "G1", 1.0, 50.0}, {"BS2", "G1", 1.0, 50.0}});

        // Assembly: G4 in from G1 and G3 out; disassembly the other way.
        doc("CKCombine", nullptr, {{"ZZ1", "2026-03-11 10:00:00", "K1", 0, 1, "D1", "E1"}, {"ZZ2", "2026-03-12 10:00:00", "K1", 0, 0, "D1", "E1"}});
        // The assembled goods stand in the header, not in a line, so one document gives movements
        // from two tables. Both headers get G4 here, but ZZ2 is unapproved, so just the 1 of ZZ1
        // comes into stock.
        exec("UPDATE CKCombine SET GoodsNo='G4', Quantity=1, CKAmount=65");
        // The parts go out while the header's goods come in: ZZ1 uses 1 of G1 and 0.25 of G3 to
        // make 1 of G4, and the amounts 50 and 15 add up to its 65.
        lines("CKCombineDetail", {{"ZZ1", "G1", 1.0, 50.0}, {"ZZ1", "G3", 0.25, 15.0}, {"ZZ2", "G1", 1.0, 50.0}});
        doc("CKDepart", nullptr, {{"CF1", "2026-03-13 10:00:00", "K1", 0, 1, "D1", "E1"}});
        // For a disassembly the header's goods go out. With 1 assembled in ZZ1 and 2 received in
        // RK1, taking 0.5 away leaves SP004 at 2.5 at the end of March.
        exec("UPDATE CKDepart SET GoodsNo='G4', Quantity=0.5, CKAmount=32.5");
        // The part comes back into stock, so this 0.5 of G1 is among SP001's other receipts.
        lines("CKDepartDetail", {{"CF1", "G1", 0.5, 25.0}});

        // Counts: a gain and a loss by each method, one before the period; openings.
        doc("CKCheck", nullptr, {{"PD1", "2026-03-25 18:00:00", "K1", 0, 1, "D1", "E1"}, {"PD2", "2026-02-25 18:00:00", "K2", 0, 1, "D1", "E1"}});
        // A count's line holds the signed difference, so no factor is applied: G1 is issued by
        // 0.75 and G2 received by 1.25. PD2 lies before March and goes into the opening stock of
        // G3, which becomes 5 + 3 = 8.
        lines("CKCheckDetail", {{"PD1", "G1", -0.75, -37.5}, {"PD1", "G2", 1.25, 75.0}, {"PD2", "G3", 3.0, 45.0}});
        doc("CKWholeCheck", nullptr, {{"QP1", "2026-03-26 18:00:00", "K2", 0, 1, "D1", "E1"}, {"QP2", "2026-03-27 18:00:00", "K2", 0, 0, "D1", "E1"}});
        // The zero line of G2 is a movement that changes no quantity. In the reference it falls on
        // the receiving side, where the test is >= 0, and it still counts as a movement when
        // ShowExecute asks for moved goods only.
        lines("CKWholeCheckDetail", {{"QP1", "G3", -1.0, -80.0}, {"QP1", "G2", 0.0, 0.0}, {"QP2", "G3", 4.0, 320.0}});
        doc("CKInitStore", nullptr, {{"QC1", "2026-01-01 00:00:00", "K1", 0, 1, "D1", "E1"}, {"QC2", "2026-01-01 00:00:00", "K2", 0, 1, "D1", "E1"}});
        // The openings have no column of their own in the result. Dated before March, they become
        // part of the opening figures, for instance 20 of SP001's 28.
        lines("CKInitStoreDetail", {{"QC1", "G1", 20.0, 1000.0}, {"QC1", "G3", 5.0, 400.0}, {"QC2", "G2", 3.0, 180.0}});

        // Production: materials taken and returned, finished goods received.
        doc("SCTakeMaterial", nullptr, {{"LL1", "2026-03-14 10:00:00", "K1", 0, 1, "D2", "E2"}});
        // Materials taken are entered as positive numbers and count as an issue, 2 of SP001's
        // 7.75.
        lines("SCTakeMaterialDetail", {{"LL1", "G1", 2.0, 100.0}});
        doc("SCReturnMaterial", nullptr, {{"TL1", "2026-03-18 10:00:00", "K1", 0, 1, "D2", "E2"}});
        // The 25 is entered, but the reference takes the amount of returned materials as 0.0 and
        // only their quantity as it stands. A statement that summed this amount would come out 25
        // too high for SP001.
        lines("SCReturnMaterialDetail", {{"TL1", "G1", 0.5, 25.0}});
        doc("SCInStoreOrder", nullptr, {{"RK1", "2026-03-19 10:00:00", "K1", 0, 1, "D2", "E2"}, {"RK2", "2026-03-19 11:00:00", "K1", 0, 0, "D2", "E2"}});
        // RK1 brings in 2 of G4. RK2 is unapproved, and its 9 would stand out in SP004's other
        // receipts.
        lines("SCInStoreOrderDetail", {{"RK1", "G4", 2.0, 130.0}, {"RK2", "G4", 9.0, 585.0}});

        // The web shop: two deliveries, the second reversed by its red copy; a delivery not yet
        // sent and a red copy of it count for nothing.
        rows("INSERT INTO B2CCKXSCheck (OrderNo, OrderDate, StoreNo, B2CDeliveryid, RedFlag, Memo) VALUES (?,?,?,?,?,?)",
             {{"WS1", at("2026-03-22 10:00:00"), "K2", 701, 0, QVariant()}, {"WS2", at("2026-03-23 10:00:00"), "K2", 702, 1, QVariant()},
              {"WS3", at("2026-03-24 10:00:00"), "K2", QVariant(), 1, "冲红单据[WS2]"},
              {"WS4", at("2026-03-24 11:00:00"), "K2", QVariant(), 0, QVariant()},
              {"WS5", at("2026-03-24 12:00:00"), "K2", QVariant(), 1, "冲红单据[WS4]"}});
        // In the reference a delivery counts when it has a B2CDeliveryid, and a red copy when its
        // Memo names an order that has one; CheckFlag plays no part. WS2 and WS3 cancel for G2,
        // WS4 and WS5 are both left out, and the 1 of WS1 is SP003's whole sale. These movements
        // carry no department or employee, so a condition on either drops them.
        lines("B2CCKXSCheckDetail", {{"WS1", "G3", 1.0, 80.0}, {"WS2", "G2", 2.0, 120.0}, {"WS3", "G2", -2.0, -120.0},
                                     {"WS4", "G3", 4.0, 320.0}, {"WS5", "G3", -4.0, -320.0}});
    }

    // Runs a fixed statement without parameters. The text is read as UTF-8 because some statements
    // hold Chinese, such as the Memo of JR8, which a Latin-1 reading would garble.
    void exec(const char *sql) { conn->exec(QString::fromUtf8(sql)); }

    // One document header as the seed data writes it: approved goes to CheckFlag, and date is text
    // that at() turns into the bound value. store may be null, and kind is ignored when doc() gets
    // no kind column, which is why such headers simply carry 0.
    struct Header {
        const char *number, *date, *store;
        int kind, approved;
        const char *department, *employee;
    };

    // Document headers; kindColumn, when given, takes each header's kind, and a header without a
    // store (a transfer's) leaves the column out.
    void doc(const char *table, const char *kindColumn, const QList<Header> &headers)
    {
        for (const Header &h : headers) {
            // The column names and the bound values are two parallel lists. Each column added must
            // have its value added at the same place, or the values shift into the wrong columns.
            QStringList columns{QStringLiteral("OrderNo"), QStringLiteral("OrderDate"), QStringLiteral("CheckFlag"), QStringLiteral("DepartmentNo"),
                                QStringLiteral("EmployeeNo")};
            Params p{QString::fromLatin1(h.number), at(h.date), h.approved, QString::fromLatin1(h.department), QString::fromLatin1(h.employee)};
            if (h.store) {
                columns << QStringLiteral("StoreNo");
                p << QString::fromLatin1(h.store);
            }
            if (kindColumn) {
                columns << QString::fromLatin1(kindColumn);
                p << h.kind;
            }
            // The table and column names go into the text, since SQL can't bind them, and the
            // values are bound. One question mark is fixed and the rest are repeated: a transfer's
            // five columns give ? and four times ,? while a purchase's seven give six.
            conn->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?%3)")
                           .arg(QLatin1String(table), columns.join(QLatin1Char(',')), QStringLiteral(",?").repeated(columns.size() - 1)),
                       p);
        }
    }

    // One document line. The quantity is written from the document's own view, positive for what
    // it normally does, so a delivery of 3 is 3.0 here and the query gives it its sign. amount
    // goes to CKAmount.
    struct Line {
        const char *number, *goods;
        double quantity, amount;
    };

    // Lines numbered in their document's order.
    void lines(const char *table, const QList<Line> &list)
    {
        // Counts per document, so lines of several documents may be mixed in one list. It lives
        // for one call only: all lines of a document must come in the same call, because a second
        // call would start again at 1.
        QHash<QString, int> serial;
        for (const Line &l : list) {
            const QString number = QString::fromLatin1(l.number);
            // A number not seen before enters the hash as 0, so the increment before use gives 1
            // for the first line, 2 for the next.
            conn->exec(QStringLiteral("INSERT INTO %1 (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES (?,?,?,?,?)").arg(QLatin1String(table)),
                       Params{number, ++serial[number], QString::fromLatin1(l.goods), l.quantity, l.amount});
        }
    }

    // The quantity of one colour and size of a line. serial must be the number lines() gave that
    // line, counted from 1 within its document.
    struct Cell {
        const char *number;
        int serial;
        double quantity;
    };

    // The colour 01 and the size 02 are fixed, since the tests need lines that have cells and not
    // different ones. Call it after lines() for the same documents, so that the serials can be
    // read off the list above.
    void cells(const char *table, const QList<Cell> &list)
    {
        for (const Cell &c : list)
            conn->exec(QStringLiteral("INSERT INTO %1 (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES (?,?,'01','02',?)").arg(QLatin1String(table)),
                       Params{QString::fromLatin1(c.number), c.serial, c.quantity});
    }
};

// The conditions a window binds, with the period of March 2026 unless a case says otherwise.
struct Conditions {
    // Shown in the trace of a failure, to tell which case it came from.
    const char *name;
    // Just the conditions that differ from the defaults in bind(). The keys are the placeholders'
    // names without the colon and must match their spelling in the SQL.
    QList<QPair<const char *, QVariant>> set;
};

// Builds the full set of parameters for one case: each placeholder of the reference gets a value,
// whether the case uses it or not. A new condition in the SQL needs a default here as well.
NamedParams bind(const Conditions &c)
{
    NamedParams p;
    // An empty or null text switches its condition off, as the SQL tests COALESCE(...,'')=''
    // first. BrandNAme is spelled as in the placeholder.
    for (const char *empty : {"GoodsTypeCode", "GoodsTypeName", "GoodsCode", "GoodsName", "BrandNAme", "StoreName", "DepartmentName",
                              "EmployeeName"})
        p.insert(QString::fromLatin1(empty), QString());
    // Goods without a movement in the period are dropped only for '1'; any other value keeps them.
    p.insert(QStringLiteral("ShowExecute"), QStringLiteral("0"));
    // The start belongs to the period: JR2, on exactly this second, is a purchase of March and not
    // opening stock.
    p.insert(QStringLiteral("BeginDate"), at("2026-03-01 00:00:00"));
    // The end doesn't belong to the period: JR5 at 23:59:59 on 31 March counts, JR6 at midnight on
    // 1 April doesn't.
    p.insert(QStringLiteral("EndDate"), at("2026-04-01 00:00:00"));
    // The case's own values go in after the defaults so that they win over them.
    for (const auto &[key, value] : c.set)
        p.insert(QString::fromLatin1(key), value);
    return p;
}

// Runs the shipped statement and the reference with the same parameters on the same data and
// compares them column by column and row by row. It shows that the two agree, not that either is
// right; the hand-worked figures in the next test are there for that.
TEST_P(StockTotalTest, EachKindSummedApartAddsUpAsEveryLineSummedAtOnce)
{
    const QString shipped = shippedTotal();
    ASSERT_FALSE(shipped.isEmpty());
    // Guards against the two texts becoming one, which would make the comparison pass whatever
    // they say. The raw string starts and ends with a line break, hence the trimming.
    ASSERT_NE(shipped, QString::fromUtf8(kLineByLine).trimmed()) << "the reference is another reading of the rule";
    // Some cases sit on an edge. The period from 10 March 09:30:00 to 31 March 23:59:59 starts on
    // JR3, which counts, and ends on JR5, which doesn't. With no start the date is a typed null: a
    // comparison with it is never true, so each movement falls into the period and the opening is
    // 0. The period after the documents puts them all into the opening and is the one case that
    // lists SP006.
    const Conditions cases[] = {
        {"every goods", {}},
        {"only those moved in the period", {{"ShowExecute", QStringLiteral("1")}}},
        {"one store", {{"StoreName", QStringLiteral("总仓")}}},
        {"the other store", {{"StoreName", QStringLiteral("门店")}}},
        {"a store with only moved goods", {{"StoreName", QStringLiteral("门店")}, {"ShowExecute", QStringLiteral("1")}}},
        {"a store that does not exist", {{"StoreName", QStringLiteral("无此仓")}}},
        {"a department", {{"DepartmentName", QStringLiteral("销售部")}}},
        {"an employee", {{"EmployeeName", QStringLiteral("张三")}}},
        {"a goods code", {{"GoodsCode", QStringLiteral("002")}}},
        {"a goods name", {{"GoodsName", QStringLiteral("衬")}}},
        {"a goods type and its children", {{"GoodsTypeCode", QStringLiteral("0001")}}},
        {"a goods type name", {{"GoodsTypeName", QStringLiteral("鞋")}}},
        {"a brand with a store", {{"BrandNAme", QStringLiteral("海风")}, {"StoreName", QStringLiteral("总仓")}}},
        {"the period starting on a document's minute",
         {{"BeginDate", at("2026-03-10 09:30:00")}, {"EndDate", at("2026-03-31 23:59:59")}}},
        {"a period before every document", {{"BeginDate", at("2025-01-01 00:00:00")}, {"EndDate", at("2025-02-01 00:00:00")}}},
        {"a period after every document", {{"BeginDate", at("2026-05-01 00:00:00")}, {"EndDate", at("2026-06-01 00:00:00")}}},
        {"no start", {{"BeginDate", QVariant(QMetaType(QMetaType::QDateTime))}, {"ShowExecute", QStringLiteral("1")}}},
    };
    const QStringList figures{QStringLiteral("BeginQuantity"),   QStringLiteral("BeginAmount"),     QStringLiteral("TBuyQuantity"),
                              QStringLiteral("TBuyAmount"),      QStringLiteral("TNotBuyQuantity"), QStringLiteral("TNotBuyAmount"),
                              QStringLiteral("TSaleQuantity"),   QStringLiteral("TSaleAmount"),     QStringLiteral("TNotSaleQuantity"),
                              QStringLiteral("TNotSaleAmount"),  QStringLiteral("EndQuantity"),     QStringLiteral("EndAmount")};
    // Adds up the rows over the cases. Two empty results count as equal, and two cases expect just
    // that, so the sum is what shows that the others had something to compare.
    int listed = 0;
    for (const Conditions &c : cases) {
        SCOPED_TRACE(c.name);
        const NamedParams p = bind(c);
        const Dataset expected = conn->query(QString::fromUtf8(kLineByLine), p);
        const Dataset got = conn->query(shipped, p);
        // An assertion and not an expectation: the loop below reads both results by the same
        // column index.
        ASSERT_EQ(got.fieldCount(), expected.fieldCount());
        // The order of the columns is checked too, while the case of their names is not.
        for (int f = 0; f < got.fieldCount(); ++f)
            EXPECT_EQ(got.fieldName(f).toLower(), expected.fieldName(f).toLower());
        // Must stop the test on a difference, since the rows are then read from both results by
        // the same index.
        ASSERT_EQ(got.rowCount(), expected.rowCount());
        listed += got.rowCount();
        // Rows are paired by position, so the shipped statement must sort by goods code as the
        // reference does. A different order fails here even when the figures are right.
        for (int r = 0; r < got.rowCount(); ++r) {
            const QString goods = expected.value(r, QStringLiteral("GoodsCode")).toString();
            SCOPED_TRACE(goods.toStdString());
            for (const char *text : {"GoodsNo", "GoodsCode", "GoodsName", "GoodsTypeName"})
                EXPECT_EQ(got.value(r, QLatin1String(text)).toString(), expected.value(r, QLatin1String(text)).toString()) << text;
            for (const QString &f : figures) {
                // Quarters only: the sums are exact whatever order they are added in.
                EXPECT_EQ(got.value(r, f).isNull(), expected.value(r, f).isNull()) << f.toStdString();
                // A null reads as 0 here, so a missing figure would pass as zero if the check
                // before this one didn't tell them apart.
                EXPECT_EQ(got.value(r, f).toDouble(), expected.value(r, f).toDouble()) << f.toStdString();
                const double v = got.value(r, f).toDouble();
                // Negative zero equals zero, so the comparison above can't see it; only the sign
                // bit tells. It can come from negating a sum that is 0.
                EXPECT_FALSE(v == 0 && std::signbit(v)) << f.toStdString() << " shows as -0";
            }
        }
    }
    // The cases list 56 rows with the present data, so the limit leaves some room for changes but
    // not for a query that finds next to nothing.
    EXPECT_GT(listed, 40) << "the cases list goods at all";
}

// The reference itself, on a few figures worked out by hand, so that the comparison above holds
// against the rule and not only against another formulation of it.
TEST_P(StockTotalTest, TheFiguresFollowTheRule)
{
    const Dataset d = conn->query(shippedTotal(), bind({"every goods", {}}));
    QStringList codes;
    for (int r = 0; r < d.rowCount(); ++r)
        codes << d.value(r, QStringLiteral("GoodsCode")).toString();
    // The codes are compared as a list, which checks the sorting along with the choice. SP006 has
    // its one receipt at the very end of the period, which is already outside it, and SP007 has no
    // document.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("SP001"), QStringLiteral("SP002"), QStringLiteral("SP003"), QStringLiteral("SP004"),
                                  QStringLiteral("SP005")}))
        << "goods with no movement before the period's end are left out";
    // Finds a goods' row by its code, so the expected figures don't depend on the position. Gives
    // -1 when the code isn't listed.
    const auto row = [&](const char *code) {
        for (int r = 0; r < d.rowCount(); ++r)
            if (d.value(r, QStringLiteral("GoodsCode")).toString() == QLatin1String(code))
                return r;
        return -1;
    };
    // The figures are tied together: closing = opening + purchases + other receipts - sales -
    // other issues, for SP001 28 + 3 + 3 - 3 - 7.75 = 23.25. A change to the seed data that moves
    // one of them moves the closing figure too.
    const struct {
        const char *goods, *figure;
        double value;
    } expected[] = {
        // SP001: opening 20 + 10 bought - 2 sold - 1 issued (QT4 is SP005's) before March.
        {"SP001", "BeginQuantity", 28},
        // 4 received on the first minute, 1 returned; the unapproved 99 and April's 7 do not count.
        {"SP001", "TBuyQuantity", 3},
        {"SP001", "TSaleQuantity", 3},
        // In by other ways: transfer in 2, returned material 0.5, disassembly 0.5.
        {"SP001", "TNotBuyQuantity", 3},
        // Out by other ways: transfer out 2, a negative other receipt 1, loss 1, assembly 1,
        // material 2, count 0.75.
        {"SP001", "TNotSaleQuantity", 7.75},
        {"SP001", "EndQuantity", 28 + 3 + 3 - 3 - 7.75},
        // SP003: the red copy takes its receipt back; the unsent web-shop delivery counts for nothing.
        {"SP003", "TBuyQuantity", 8},
        {"SP003", "TSaleQuantity", 1},
        // SP005's line without a quantity counts as nothing, its amount as it stands.
        {"SP005", "BeginQuantity", -1},
        {"SP005", "BeginAmount", 20},
    };
    for (const auto &e : expected) {
        const int r = row(e.goods);
        // Stops before -1 is used as a row index.
        ASSERT_GE(r, 0) << e.goods;
        EXPECT_EQ(d.value(r, QLatin1String(e.figure)).toDouble(), e.value) << e.goods << " " << e.figure;
    }
}

// The TEST_P bodies above are only patterns; this line is what makes them run, once for each
// engine.
TAVRO_INSTANTIATE_ENGINES(StockTotalTest);

// A write's rows are judged below zero at the quantity precision, whether the engine counts them
// in the statement (the server) or the program reads the rows the write returns (the embedded
// engine): a hair of binary noise is no shortfall, 0.0001 short is.
class StockWriteTest : public MigratedTest {};

// Takes quantities out of one stock row by real updates, so the binary noise arises in the
// engine's own subtraction, and checks what writeLeavesBelow() reports after them.
TEST_P(StockWriteTest, AWriteLeavesStockBelowZeroOnlyPastTheQuantityPrecision)
{
    // 0.3 - 0.1 - 0.2 leaves about -2.8e-17 in doubles, which is no shortfall. Neither is 1 -
    // 1.00003 = -0.00003, nor the -0.00004 left when 25 gives up all but a hair and then 0.00004
    // more. 1 - 1.0001 = -0.0001 is one. The limit thus has to lie between 0.00004 and 0.0001.
    const struct {
        double stock;
        QList<double> taken;
        bool below;
    } cases[] = {
        {0.3, {0.1, 0.2}, false},
        {1, {1.00003}, false},
        {25, {24.999999999999996, 0.00004}, false},
        {1, {1.0001}, true},
        {0, {0.3}, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case gets goods of its own, G1, G2 and so on, so that the stock left by one can't
        // enter the next.
        const QString goods = QStringLiteral("G%1").arg(++n);
        rows("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity) VALUES (?,'K1',?)", {{goods, c.stock}});
        // Each write overwrites it, so a case is judged by its last write alone, on the stock the
        // earlier ones left.
        bool below = false;
        for (const double t : c.taken) {
            int written = 0;
            // The statement runs with its own parameters, and the table and column name tell which
            // quantity to judge. written receives the number of rows changed; it must be 1, since
            // an update that matched no row would also leave nothing below zero and pass for a
            // good answer.
            below = db::writeLeavesBelow(*conn, QStringLiteral("UPDATE CKCurrStore SET Quantity=Quantity-:t WHERE GoodsNo=:g"), QStringLiteral("CKCurrStore"),
                                         QStringLiteral("Quantity"), NamedParams{{QStringLiteral("t"), t}, {QStringLiteral("g"), goods}}, &written);
            EXPECT_EQ(written, 1) << goods.toStdString();
        }
        EXPECT_EQ(below, c.below) << goods.toStdString();
    }
}

// Both ways of judging the rows are covered only because the test runs on each engine.
TAVRO_INSTANTIATE_ENGINES(StockWriteTest);

} // namespace
