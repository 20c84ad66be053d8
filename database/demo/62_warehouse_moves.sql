-- Demo warehouse movements beside purchase and sale, all approved and each undone by its pair so
-- the stock rows stay what the other files left: three sample bags received into the shop's store
-- and written off there as damaged; at the main store one bag taken apart into its key ring and
-- strap, and put back together the next day.

INSERT INTO CKOtherInOut (OrderNo, OrderDate, StoreNo, InOutFlag, InOutTypeNo, CKAmount, Amount, DepartmentNo, EmployeeNo, Operator,
                          RecordCount, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001QT0001', '2026-03-04 10:00:00', '1001000002', 0, 1, 75, 237, '10010001', '1001000001', '系统管理员', 1, '厂家寄来样品',
     1, '系统管理员', '2026-03-04 10:10:00', 0, 0, 0);
INSERT INTO CKOtherInOutDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, Price, Amount, CKPrice, CKAmount) VALUES
    ('1001QT0001', 1, '1001000025', 3, 3, 1, '个', '3个', 79, 237, 25, 75);
INSERT INTO CKOtherInOutDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('1001QT0001', 1, '001', '001', 3);

INSERT INTO CKLose (OrderNo, OrderDate, StoreNo, CKAmount, Amount, DepartmentNo, EmployeeNo, Operator, RecordCount, Memo, CheckFlag,
                    CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001BS0001', '2026-03-05 16:00:00', '1001000002', 75, 237, '10010001', '1001000001', '系统管理员', 1, '样品受潮发霉', 1,
     '系统管理员', '2026-03-05 16:10:00', 0, 0, 0);
INSERT INTO CKLoseDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, Price, Amount, CKPrice, CKAmount) VALUES
    ('1001BS0001', 1, '1001000025', 3, 3, 1, '个', '3个', 79, 237, 25, 75);
INSERT INTO CKLoseDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('1001BS0001', 1, '001', '001', 3);

INSERT INTO CKDepart (OrderNo, OrderDate, StoreNo, GoodsNo, ColorNo, SizeNo, Quantity, CKPrice, CKAmount, Amount, DepartmentNo, EmployeeNo,
                      Operator, RecordCount, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001CX0001', '2026-03-04 11:00:00', '1001000001', '1001000025', '001', '001', 1, 25, 25, 79, '10010001', '1001000001',
     '系统管理员', 2, '拆下挂件单独陈列', 1, '系统管理员', '2026-03-04 11:10:00', 0, 0, 0);
INSERT INTO CKDepartDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, Price, Amount, CKPrice, CKAmount) VALUES
    ('1001CX0001', 1, '1001000029', 1, 1, 1, '个', '1个', 19, 19, 5, 5),
    ('1001CX0001', 2, '1001000026', 1, 1, 1, '条', '1条', 99, 99, 20, 20);
INSERT INTO CKDepartDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001CX0001', 1, '001', '001', 1), ('1001CX0001', 2, '001', '001', 1);

INSERT INTO CKCombine (OrderNo, OrderDate, StoreNo, GoodsNo, ColorNo, SizeNo, Quantity, CKPrice, CKAmount, Amount, DepartmentNo, EmployeeNo,
                       Operator, RecordCount, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001ZP0001', '2026-03-05 11:00:00', '1001000001', '1001000025', '001', '001', 1, 25, 25, 79, '10010001', '1001000001',
     '系统管理员', 2, '挂件装回', 1, '系统管理员', '2026-03-05 11:10:00', 0, 0, 0);
-- Put back together from the very parts taken off.
INSERT INTO CKCombineDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, Price, Amount, CKPrice, CKAmount)
SELECT '1001ZP0001', SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, Price, Amount, CKPrice, CKAmount
FROM CKDepartDetail WHERE OrderNo = '1001CX0001';
INSERT INTO CKCombineDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity)
SELECT '1001ZP0001', SerialNo, ColorNo, SizeNo, Quantity FROM CKDepartDetailCS WHERE OrderNo = '1001CX0001';

UPDATE JBBill SET OrderNo = 1 WHERE BillName IN ('CKOtherInOut', 'CKLose', 'CKDepart', 'CKCombine');
