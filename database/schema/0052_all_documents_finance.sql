-- The all-documents view lists the finance documents too (other expenses, other income, bank
-- deposits and withdrawals), by the captions that open them; they stand under no store.
DROP VIEW V_JXCAllOrder;
CREATE VIEW V_JXCAllOrder AS
    SELECT OrderNo, '进货订单' AS OrderType, OrderDate, StoreNo, SupplierNo, CAST(NULL AS VARCHAR(20)) AS ClientNo,
           Amount, Operator, Memo, CheckFlag FROM JHOrder
    UNION ALL SELECT OrderNo, '进货退回单', OrderDate, StoreNo, SupplierNo, CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo,
           CheckFlag FROM JHReOrder
    UNION ALL SELECT OrderNo, CASE WHEN InOutTypeNo=2 THEN '采购退货出库单' ELSE '采购收货入库单' END, OrderDate, StoreNo,
           SupplierNo, CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CKJHCheck
    UNION ALL SELECT OrderNo, '采购付款单', OrderDate, CAST(NULL AS VARCHAR(20)), SupplierNo, CAST(NULL AS VARCHAR(20)), Amount,
           Operator, Memo, CheckFlag FROM JHPay
    UNION ALL SELECT OrderNo, '采购费用单', OrderDate, CAST(NULL AS VARCHAR(20)), SupplierNo, CAST(NULL AS VARCHAR(20)), Amount,
           Operator, Memo, CheckFlag FROM JHExpense
    UNION ALL SELECT OrderNo, '销售订单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), ClientNo, Amount, Operator, Memo,
           CheckFlag FROM XSOrder
    UNION ALL SELECT OrderNo, '销售退回单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), ClientNo, Amount, Operator, Memo,
           CheckFlag FROM XSReOrder
    UNION ALL SELECT OrderNo, CASE WHEN InOutTypeNo=2 THEN '销售退货入库单' ELSE '销售发货出库单' END, OrderDate, StoreNo,
           CAST(NULL AS VARCHAR(20)), ClientNo, Amount, Operator, Memo, CheckFlag FROM CKXSCheck
    UNION ALL SELECT OrderNo, '销售收款单', OrderDate, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), ClientNo, Amount,
           Operator, Memo, CheckFlag FROM XSReceive
    UNION ALL SELECT OrderNo, '销售费用单', OrderDate, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), ClientNo, Amount,
           Operator, Memo, CheckFlag FROM XSExpense
    UNION ALL SELECT OrderNo, '期初库存录入单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKInitStore
    UNION ALL SELECT OrderNo, '调拨单', OrderDate, OutStoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKMove
    UNION ALL SELECT OrderNo, '其他收发货单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKOtherInOut
    UNION ALL SELECT OrderNo, '组装单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKCombine
    UNION ALL SELECT OrderNo, '拆卸单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKDepart
    UNION ALL SELECT OrderNo, '报损单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKLose
    UNION ALL SELECT OrderNo, '盘点单(方法一)', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CKCheck
    UNION ALL SELECT OrderNo, '盘点单(方法二)', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CKWholeCheck
    UNION ALL SELECT OrderNo, '盘点数录入单(方法二)', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CKSaveCheck
    UNION ALL SELECT OrderNo, '主生产计划单', OrderDate, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), COALESCE(Quantity,0)*COALESCE(CKPrice,0), Operator, Memo, CheckFlag FROM SCMPlan
    UNION ALL SELECT OrderNo, '生产单', OrderDate, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM SCManuOrder
    UNION ALL SELECT OrderNo, '领料单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM SCTakeMaterial
    UNION ALL SELECT OrderNo, '退料单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM SCReturnMaterial
    UNION ALL SELECT OrderNo, '生产验收入库单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM SCInStoreOrder
    UNION ALL SELECT OrderNo, '其他费用单', OrderDate, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CWExpense
    UNION ALL SELECT OrderNo, '其他收入单', OrderDate, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CWInCome
    UNION ALL SELECT OrderNo, '银行存取款单', OrderDate, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CWBank;
