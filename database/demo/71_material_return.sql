-- Two metres of the fabric taken for manufacture order 1001SC0001 coming back to the main store,
-- still being entered (no stock moves until it is approved).

INSERT INTO SCReturnMaterial (OrderNo, OrderDate, StoreNo, DepartmentNo, Operator, CKAmount, Memo, CheckFlag, RedFlag, HasRed, StopFlag) VALUES
    ('1001TL0001', '2026-03-06 17:00:00', '1001000001', '10010004', '系统管理员', 16, '裁剪余料退回', 0, 0, 0, 0);
INSERT INTO SCReturnMaterialDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, CKPrice, CKAmount,
                                    RelatedOrderNo, OrderSerialNo) VALUES
    ('1001TL0001', 1, '1001000031', 2, 2, 1, '米', '2米', 8, 16, '1001SC0001', 1);
INSERT INTO SCReturnMaterialDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('1001TL0001', 1, '001', '001', 2);
UPDATE JBBill SET OrderNo = 1 WHERE BillName = 'SCReturnMaterial';
