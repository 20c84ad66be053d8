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

INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES
    ('8900', '综合报表', '0', '8900', 1);

-- Reports are read-only: view, print and export are the rights they know.
INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES
    ('8900', '01'), ('8900', '05'), ('8900', '06');

INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('890001', '8900', 'frmQryAllOrderMsg', '单据汇总信息', 1);

-- Fields of the advanced query; TypeValue 2 marks the date field the "时间段" menu sets in advanced
-- mode.
INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmQryAllOrderMsg', 'OrderDate', '单据日期', 3, 2, 0),
    ('frmQryAllOrderMsg', 'OrderNo', '单据编号', 1, 1, 0),
    ('frmQryAllOrderMsg', 'OrderType', '单据类型', 1, 1, 0),
    ('frmQryAllOrderMsg', 'StoreName', '仓库', 1, 1, 0),
    ('frmQryAllOrderMsg', 'UnitName', '往来单位', 1, 1, 0),
    ('frmQryAllOrderMsg', 'Amount', '金额', 2, 1, 0),
    ('frmQryAllOrderMsg', 'Operator', '制单人', 1, 1, 0),
    ('frmQryAllOrderMsg', 'Memo', '备注', 1, 1, 0);
