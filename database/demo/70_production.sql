-- Demo production: the canvas bag made by a bill of materials (canvas and a zip), an approved
-- plan of 50 of which 20 are in processing, the approved processing order of 20 with its
-- material take (all materials taken), and the approved stock-in of the first 10 bags. The
-- materials came in with their own opening stock. Stock rows are what the approvals left.

INSERT INTO JBDepartMent (DepartmentNo, DepartmentName, DepartmentCode, ParentNo, AutoCode) VALUES
    ('10010004', '生产车间', '04', '0', '10010004');

INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo, BrandNo, BarCode, Model, BaseUnit, CSOptions, CGroupNo, SGroupNo,
                     BarcodeType, BRefPrice, SRefPrice, CostPrice, PinyinCode, StopFlag, NewFlag, StoreFlag, DiscountFlag, DownLogNo) VALUES
    ('1001000031', 'M7001', '帆布面料', '10010004', '1001000001', 'M7001', '', '米', 0, '001', '001', 1, 8, 8, 8, 'FBML', 0, 0, 0, 0, 31),
    ('1001000032', 'M7002', '金属拉链', '10010004', '1001000001', 'M7002', '', '条', 0, '001', '001', 1, 2, 2, 2, 'JSLL', 0, 0, 0, 0, 32);
INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES
    ('1001000031', 'M7001', '001', '001'), ('1001000032', 'M7002', '001', '001');
UPDATE JBGoods SET CombineFlag = 1 WHERE GoodsNo = '1001000025';
INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) VALUES
    ('1001000025', '1001000031', 1.5, 2), ('1001000025', '1001000032', 1, 0);

INSERT INTO CKInitStore (OrderNo, OrderDate, StoreNo, CKAmount, Amount, Operator, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001QC0002', '2026-03-02 09:00:00', '1001000001', 1000, 0, '系统管理员', '面辅料期初', 1, '系统管理员', '2026-03-02 09:10:00', 0, 0, 0);
INSERT INTO CKInitStoreDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, CKPrice, CKAmount) VALUES
    ('1001QC0002', 1, '1001000031', 100, 100, 1, '米', '100米', 8, 800),
    ('1001QC0002', 2, '1001000032', 100, 100, 1, '条', '100条', 2, 200);
INSERT INTO CKInitStoreDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001QC0002', 1, '001', '001', 100), ('1001QC0002', 2, '001', '001', 100);

INSERT INTO SCMPlan (OrderNo, OrderDate, Operator, GoodsNo, CKPrice, Quantity, FinishDate, ManuQuantity, Memo, CheckFlag, CheckMan, CheckDate,
                     RedFlag, HasRed, StopFlag) VALUES
    ('1001JH0001', '2026-03-04 09:00:00', '系统管理员', '1001000025', 25, 50, '2026-03-20 00:00:00', 20, '三月帆布包计划', 1, '系统管理员',
     '2026-03-04 09:05:00', 0, 0, 0);

INSERT INTO SCManuOrder (OrderNo, OrderDate, Operator, DepartmentNo, GoodsNo, CKPrice, Quantity, BeginDate, EndDate, MPlanOrderNo, InStoreQty,
                         InAllFlag, CKAmount, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001SC0001', '2026-03-04 10:00:00', '系统管理员', '10010004', '1001000025', 25, 20, '2026-03-05 00:00:00', '2026-03-12 00:00:00',
     '1001JH0001', 10, 0, 0, '第一批', 1, '系统管理员', '2026-03-04 10:05:00', 0, 0, 0);
INSERT INTO SCManuOrderDetail (OrderNo, SerialNo, GoodsNo, CKPrice, Quantity, TakeQuantity) VALUES
    ('1001SC0001', 1, '1001000031', 8, 30, 30),
    ('1001SC0001', 2, '1001000032', 2, 20, 20);

INSERT INTO SCTakeMaterial (OrderNo, OrderDate, StoreNo, DepartmentNo, Operator, CKAmount, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed,
                            StopFlag) VALUES
    ('1001LL0001', '2026-03-05 08:30:00', '1001000001', '10010004', '系统管理员', 280, '第一批领料', 1, '系统管理员', '2026-03-05 08:40:00', 0, 0, 0);
INSERT INTO SCTakeMaterialDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, CKPrice, CKAmount, RelatedOrderNo,
                                  OrderSerialNo) VALUES
    ('1001LL0001', 1, '1001000031', 30, 30, 1, '米', '30米', 8, 240, '1001SC0001', 1),
    ('1001LL0001', 2, '1001000032', 20, 20, 1, '条', '20条', 2, 40, '1001SC0001', 2);
INSERT INTO SCTakeMaterialDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001LL0001', 1, '001', '001', 30), ('1001LL0001', 2, '001', '001', 20);

INSERT INTO SCInStoreOrder (OrderNo, OrderDate, StoreNo, DepartmentNo, Operator, Quantity, CKAmount, Memo, CheckFlag, CheckMan, CheckDate, RedFlag,
                            HasRed, StopFlag) VALUES
    ('1001RK0001', '2026-03-08 17:00:00', '1001000001', '10010004', '系统管理员', 10, 250, '第一批完工入库', 1, '系统管理员', '2026-03-08 17:10:00',
     0, 0, 0);
INSERT INTO SCInStoreOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, CKPrice, CKAmount, RelatedOrderNo) VALUES
    ('1001RK0001', 1, '1001000025', 10, 10, 1, '个', '10个', 25, 250, '1001SC0001');
INSERT INTO SCInStoreOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001RK0001', 1, '001', '001', 10);

-- Materials: 100 in, 30 and 20 taken; bags: 10 more in the main store at their cost.
INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, CostPrice, Amount, LoseQty) VALUES
    ('1001000031', '1001000001', 70, 8, 560, 0), ('1001000032', '1001000001', 80, 2, 160, 0);
INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001000031', '1001000001', '001', '001', 70), ('1001000032', '1001000001', '001', '001', 80);
UPDATE CKCurrStore SET Quantity = Quantity + 10, Amount = Amount + 250 WHERE GoodsNo = '1001000025' AND StoreNo = '1001000001';
UPDATE CKCurrStoreCS SET Quantity = Quantity + 10 WHERE GoodsNo = '1001000025' AND StoreNo = '1001000001' AND ColorNo = '001' AND SizeNo = '001';

UPDATE JBBill SET OrderNo = 2 WHERE BillName = 'CKInitStore';
UPDATE JBBill SET OrderNo = 1 WHERE BillName IN ('SCMPlan', 'SCManuOrder', 'SCTakeMaterial', 'SCInStoreOrder');
