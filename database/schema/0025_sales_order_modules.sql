-- The sales order window: its rights group and module, and the fields the sales-order picker's
-- condition dialog offers.

INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES
    ('4200', '销售管理', '0', '4200', 1);

INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES
    ('4200', '01'), ('4200', '02'), ('4200', '03'), ('4200', '04'), ('4200', '05'), ('4200', '06'),
    ('4200', '07'), ('4200', '08'), ('4200', '09'), ('4200', '10'), ('4200', '11'), ('4200', '12');

INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('420001', '4200', 'frmSaleOrder', '销售订单', 1);

-- DataType: 1 text, 2 number, 5 picked key compared as text; TypeValue: 1 typed, 11 client,
-- 13 store, 14 salesman, 26 department.
INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmSelectSOrder', 'a.OrderNo', '单据编号', 1, 1, 0),
    ('frmSelectSOrder', 'a.ClientNo', '客户', 5, 11, 0),
    ('frmSelectSOrder', 'a.StoreNo', '订货仓库', 5, 13, 0),
    ('frmSelectSOrder', 'a.EmployeeNo', '业务员', 5, 14, 0),
    ('frmSelectSOrder', 'a.DepartmentNo', '部门', 5, 26, 0),
    ('frmSelectSOrder', 'a.Amount', '金额', 2, 1, 0),
    ('frmSelectSOrder', 'a.Memo', '备注', 1, 1, 0);
