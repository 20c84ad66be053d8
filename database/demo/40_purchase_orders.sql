-- Demo purchase orders of the demo shop: one being entered, one approved without settlement, one
-- with a prepayment still to approve. Goods, colours and sizes from 20_goods.sql, suppliers and
-- stores from 30_partners.sql; numbers in the sequential form of the demo organisation (1001).

INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, DeliveryDate, SettleTypeFlag, PreAmount, RePayType, DepartmentNo,
                     Amount, BuyAmount, TaxAmount, Operator, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001JD0001', '2026-03-02 09:30:00', '1001000001', '1001000001', '2026-03-10 00:00:00', 0, 0, NULL, '10010001',
     1100, 1100, 0, '系统管理员', '春季T恤补货', 0, NULL, NULL, 0, 0, 0),
    ('1001JD0002', '2026-03-05 14:10:00', '1001000002', '1001000001', '2026-03-15 00:00:00', 0, 0, NULL, '10010001',
     1440, 1440, 0, '系统管理员', '卫衣首单', 1, '系统管理员', '2026-03-05 16:00:00', 0, 0, 0),
    ('1001JD0003', '2026-03-08 10:00:00', '1001000001', '1001000002', '2026-03-20 00:00:00', 2, 1000, '001', '10010001',
     2250, 2250, 0, '系统管理员', '夹克订货，预付定金', 0, NULL, NULL, 0, 0, 0);

INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, OrigPrice,
                           Discount, Price, BuyAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount, InStoreQty, ReturnQty) VALUES
    ('1001JD0001', 1, '1001000001', '1001000001', 20, 20, 1, '件', '20件', 25, 100, 25, 500, 0, 0, 500, 25, 500, 0, 0),
    ('1001JD0001', 2, '1001000002', '1001000001', 20, 20, 1, '件', '20件', 30, 100, 30, 600, 0, 0, 600, 28, 560, 0, 0),
    ('1001JD0002', 1, '1001000006', '1001000001', 24, 24, 1, '件', '24件', 60, 100, 60, 1440, 0, 0, 1440, 60, 1440, 0, 0),
    ('1001JD0003', 1, '1001000009', '1001000002', 15, 15, 1, '件', '15件', 150, 100, 150, 2250, 0, 0, 2250, 150, 2250, 0, 0);

-- The colour x size rows of every line: black, white and red in S, M, L, XL (and a few XXL).
INSERT INTO JHOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity, InStoreQty) VALUES
    ('1001JD0001', 1, '1001000001', '1001000001', 2, 0), ('1001JD0001', 1, '1001000001', '1001000002', 3, 0),
    ('1001JD0001', 1, '1001000001', '1001000003', 3, 0), ('1001JD0001', 1, '1001000001', '1001000004', 2, 0),
    ('1001JD0001', 1, '1001000002', '1001000001', 2, 0), ('1001JD0001', 1, '1001000002', '1001000002', 3, 0),
    ('1001JD0001', 1, '1001000002', '1001000003', 3, 0), ('1001JD0001', 1, '1001000002', '1001000004', 2, 0),
    ('1001JD0001', 2, '1001000003', '1001000002', 5, 0), ('1001JD0001', 2, '1001000003', '1001000003', 5, 0),
    ('1001JD0001', 2, '1001000004', '1001000002', 5, 0), ('1001JD0001', 2, '1001000004', '1001000003', 5, 0),
    ('1001JD0002', 1, '1001000001', '1001000002', 4, 0), ('1001JD0002', 1, '1001000001', '1001000003', 4, 0),
    ('1001JD0002', 1, '1001000001', '1001000004', 4, 0), ('1001JD0002', 1, '1001000005', '1001000002', 4, 0),
    ('1001JD0002', 1, '1001000005', '1001000003', 4, 0), ('1001JD0002', 1, '1001000005', '1001000005', 4, 0),
    ('1001JD0003', 1, '1001000001', '1001000002', 5, 0), ('1001JD0003', 1, '1001000001', '1001000003', 5, 0),
    ('1001JD0003', 1, '1001000001', '1001000004', 5, 0);

-- The next purchase order takes the fourth number.
UPDATE JBBill SET OrderNo = 3 WHERE BillName = 'JHOrder';
