-- The purchase-order reports: their rights group and modules, and the fields their advanced
-- query offers. Reports are read-only: view, print and export are the rights they know.

INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES
    ('8100', '采购报表', '0', '8100', 1);

INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES
    ('8100', '01'), ('8100', '05'), ('8100', '06');

INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('810001', '8100', 'frmQryJHOrderTotal', '采购订单汇总表', 1),
    ('810002', '8100', 'frmQryJHOrderDetail', '采购订单明细表', 1),
    ('810003', '8100', 'frmQryJHOrderFinish', '进货订单完成情况表', 1);

-- DataType: 1 text, 2 number, 3 date; TypeValue 2 marks the date fields the "时间段" menu sets in
-- advanced mode.
INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmQryJHOrderTotal', 'OrderDate', '开单日期', 3, 2, 0),
    ('frmQryJHOrderTotal', 'OrderNo', '单据编号', 1, 1, 0),
    ('frmQryJHOrderTotal', 'SupplierCode', '供应商编号', 1, 1, 0),
    ('frmQryJHOrderTotal', 'SupplierName', '供应商名称', 1, 1, 0),
    ('frmQryJHOrderTotal', 'StoreName', '订货仓库', 1, 1, 0),
    ('frmQryJHOrderTotal', 'EmployeeName', '业务员', 1, 1, 0),
    ('frmQryJHOrderTotal', 'Amount', '金额', 2, 1, 0),
    ('frmQryJHOrderTotal', 'Memo', '备注', 1, 1, 0),
    ('frmQryJHOrderDetail', 'OrderDate', '开单日期', 3, 2, 0),
    ('frmQryJHOrderDetail', 'OrderNo', '单据编号', 1, 1, 0),
    ('frmQryJHOrderDetail', 'SupplierName', '供应商名称', 1, 1, 0),
    ('frmQryJHOrderDetail', 'StoreName', '订货仓库', 1, 1, 0),
    ('frmQryJHOrderDetail', 'GoodsCode', '商品编号', 1, 1, 0),
    ('frmQryJHOrderDetail', 'GoodsName', '商品名称', 1, 1, 0),
    ('frmQryJHOrderDetail', 'Quantity', '数量', 2, 1, 0),
    ('frmQryJHOrderDetail', 'Amount', '金额', 2, 1, 0),
    ('frmQryJHOrderFinish', 'OrderDate', '开单日期', 3, 2, 0),
    ('frmQryJHOrderFinish', 'OrderNo', '单据编号', 1, 1, 0),
    ('frmQryJHOrderFinish', 'SupplierName', '供应商名称', 1, 1, 0),
    ('frmQryJHOrderFinish', 'StoreName', '仓库名称', 1, 1, 0),
    ('frmQryJHOrderFinish', 'GoodsCode', '商品编号', 1, 1, 0),
    ('frmQryJHOrderFinish', 'GoodsName', '商品名称', 1, 1, 0),
    ('frmQryJHOrderFinish', 'NotInQty', '未入库数量', 2, 1, 0);
