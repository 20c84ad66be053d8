-- The purchase order window: its rights group and module, the settlement-mode rights of order
-- windows, and the fields the purchase-order picker's condition dialog offers.

-- Rights of the settlement boxes of orders and of settling warehouse documents at once.
INSERT INTO XTSysRight (RightTypeNo, AsRightName, RightTypeName, SysFlag) VALUES
    ('10', 'bGoods', '清货', 0),
    ('11', 'bMoney', '预付/预收', 0),
    ('12', 'bGoodsNMoney', '货款结清', 0),
    ('13', 'bCollate', '结款', 0);

INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES
    ('4100', '采购管理', '0', '4100', 1);

INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES
    ('4100', '01'), ('4100', '02'), ('4100', '03'), ('4100', '04'), ('4100', '05'), ('4100', '06'),
    ('4100', '07'), ('4100', '08'), ('4100', '09'), ('4100', '10'), ('4100', '11'), ('4100', '12');

INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('410001', '4100', 'frmBuyOrder', '采购订单', 1);

-- DataType: 1 text, 2 number, 3 date, 5 picked key compared as text; TypeValue: 1 typed,
-- 12 supplier, 13 store, 14 salesman, 26 department.
INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmSelectBOrder', 'a.OrderNo', '单据编号', 1, 1, 0),
    ('frmSelectBOrder', 'a.SupplierNo', '供应商', 5, 12, 0),
    ('frmSelectBOrder', 'a.StoreNo', '订货仓库', 5, 13, 0),
    ('frmSelectBOrder', 'a.EmployeeNo', '业务员', 5, 14, 0),
    ('frmSelectBOrder', 'a.DepartmentNo', '部门', 5, 26, 0),
    ('frmSelectBOrder', 'a.Amount', '金额', 2, 1, 0),
    ('frmSelectBOrder', 'a.Memo', '备注', 1, 1, 0);
