-- Demo sales orders of the demo shop: one being entered, one approved without settlement, one
-- with a pre-receipt still to approve. Goods, colours and sizes from 20_goods.sql, clients,
-- stores and staff from 30_partners.sql; prices are the goods' sale reference prices (the third
-- at the discount of 90 %), cost prices their cost; numbers in the demo organisation's form.

INSERT INTO XSOrder (OrderNo, OrderDate, ClientNo, StoreNo, DeliveryDate, SettleTypeFlag, PreAmount, RePayType, DepartmentNo,
                     EmployeeNo, LinkMan, TelePhone, Address, Amount, SaleAmount, TaxAmount, CKAmount, Operator, Memo, CheckFlag,
                     CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001XD0001', '2026-03-09 10:20:00', '1001000001', '1001000001', '2026-03-12 00:00:00', 0, 0, NULL, '10010001',
     '1001000001', '张总', '0755-11223344', '深圳市罗湖区', 1464, 1464, 0, 520, '系统管理员', '春季T恤批发', 0, NULL, NULL, 0, 0, 0),
    ('1001XD0002', '2026-03-10 15:00:00', '1001000003', '1001000001', '2026-03-14 00:00:00', 0, 0, NULL, '10010001',
     '1001000001', '周小姐', '0571-99887766', '杭州市上城区', 1352, 1352, 0, 480, '系统管理员', '卫衣补单', 1,
     '系统管理员', '2026-03-10 17:30:00', 0, 0, 0),
    ('1001XD0003', '2026-03-11 09:45:00', '1001000002', '1001000002', '2026-03-18 00:00:00', 2, 300, '001', '10010001',
     NULL, '刘老板', '0757-55667788', '佛山市禅城区', 853.2, 853.2, 0, 336, '系统管理员', '条纹T恤九折，预收定金', 0, NULL,
     NULL, 0, 0, 0);

INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, OrigPrice,
                           Discount, Price, SaleAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount, OutStoreQty, ReturnQty) VALUES
    ('1001XD0001', 1, '1001000001', '1001000001', 10, 10, 1, '件', '10件', 69, 100, 69, 690, 0, 0, 690, 25, 250, 0, 0),
    ('1001XD0001', 2, '1001000004', '1001000001', 6, 6, 1, '件', '6件', 129, 100, 129, 774, 0, 0, 774, 45, 270, 0, 0),
    ('1001XD0002', 1, '1001000006', '1001000001', 8, 8, 1, '件', '8件', 169, 100, 169, 1352, 0, 0, 1352, 60, 480, 0, 0),
    ('1001XD0003', 1, '1001000002', '1001000002', 12, 12, 1, '件', '12件', 79, 90, 71.1, 853.2, 0, 0, 853.2, 28, 336, 0, 0);

-- The colour x size rows of every line.
INSERT INTO XSOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity, OutStoreQty) VALUES
    ('1001XD0001', 1, '1001000001', '1001000002', 3, 0), ('1001XD0001', 1, '1001000001', '1001000003', 3, 0),
    ('1001XD0001', 1, '1001000002', '1001000002', 2, 0), ('1001XD0001', 1, '1001000002', '1001000003', 2, 0),
    ('1001XD0001', 2, '1001000001', '1001000003', 3, 0), ('1001XD0001', 2, '1001000001', '1001000004', 3, 0),
    ('1001XD0002', 1, '1001000001', '1001000002', 2, 0), ('1001XD0002', 1, '1001000001', '1001000003', 2, 0),
    ('1001XD0002', 1, '1001000005', '1001000003', 2, 0), ('1001XD0002', 1, '1001000005', '1001000004', 2, 0),
    ('1001XD0003', 1, '1001000003', '1001000002', 6, 0), ('1001XD0003', 1, '1001000004', '1001000003', 6, 0);

-- The next sales order takes the fourth number.
UPDATE JBBill SET OrderNo = 3 WHERE BillName = 'XSOrder';
