-- The all-documents report: every document with its type name, date, store, partner and amount.
-- The type names are the captions that open each document window; warehouse documents of
-- purchases and sales split into receipts and returns by InOutTypeNo (2: return).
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
           Operator, Memo, CheckFlag FROM XSExpense;
