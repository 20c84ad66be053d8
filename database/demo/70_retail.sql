-- Demo retail administration: two card levels of the shop's own, a second stored-value card and the
-- top-ups that brought both stored-value cards to their balances (500 on C0001 is 400 paid in and
-- 100 given on top; C0002 was topped up twice).

INSERT INTO JBCardType (CardTypeID, CardTypeCode, CardTypeName, Discount, SystemFlag) VALUES
    ('1001000101', '11', '银卡会员', 95, 0),
    ('1001000102', '12', '金卡会员', 88, 0);

INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, CardType, SalesType, Discount, Amount, Password, Sex, SendDate, Telephone,
                     SendOperator, TotalSaleCount, TotalSaleAmount, PointTotal, StopFlag, DownLogNo) VALUES
    ('1001000003', 'C0002', '郑小姐', '储值卡', '会员价消费', NULL, 330, '', '女', '2024-03-01 00:00:00', '13900000003', '管理员', 0, 0, 0, 0, 1);

INSERT INTO QTAddCardAmount (AddCardNo, CardsCode, EndAmount, InAmount, GiveAmount, Amount, AddDate, Operator) VALUES
    ('1001000001', 'C0001', 0, 400, 100, 500, '2024-02-10 00:00:00', '管理员'),
    ('1001000002', 'C0002', 0, 200, 20, 220, '2024-03-01 00:00:00', '管理员'),
    ('1001000003', 'C0002', 220, 100, 10, 110, '2024-06-18 00:00:00', '管理员');

-- Promotion schemes of the shop's store "002": a special price and a spend-and-get rebate, both
-- approved (the rebate's gift goods "ZS001" with them), and a timed price still being entered, for
-- days of the demo's own weeks (its dates move with the set's).
INSERT INTO QTCXOrder (OrderNo, OrderDate, Memo, BeginDate, EndDate, CXFlag, CXQty, GiftQty, AddMoney, StoreCodeList, StoreNoList,
                       CheckFlag, CheckMan, CheckDate) VALUES
    ('1001CX0001', '2026-03-05 09:00:00', '条纹T恤特价', '2024-01-01 00:00:00', '2030-12-31 00:00:00', 1, 0, 0, 0, '002', '1001000002',
     1, '系统管理员', '2026-03-05 09:10:00'),
    ('1001CX0002', '2026-03-05 09:30:00', '满300送30', '2024-01-01 00:00:00', '2030-12-31 00:00:00', 4, 300, 30, 0, '002', '1001000002',
     1, '系统管理员', '2026-03-05 09:40:00'),
    ('1001CX0003', '2026-03-06 10:00:00', '圆领T恤限时价', '2026-03-07 00:00:00', '2026-03-11 23:59:59', 6, 0, 0, 0, '002', '1001000002',
     0, NULL, NULL);
INSERT INTO QTCXOrderDetail (OrderNo, SerialNo, GoodsNo, GoodsCode, GoodsName, BaseUnit, SRefPrice, BRefPrice, SPrice, SalesPrice, SalesQty,
                             Discount, OldSPrice, OldSalesPrice, OldSalesQty, OldDiscount) VALUES
    ('1001CX0001', 1, '1001000002', 'T1002', '条纹短袖T恤', '件', 79, 28, 59, 0, 0, NULL, 79, 0, 0, NULL),
    ('1001CX0002', 1, '1001000009', 'J3001', '牛仔夹克', '件', 359, 120, 359, 0, 0, NULL, 359, 0, 0, NULL),
    ('1001CX0002', 2, '1001000012', 'J3004', '呢子大衣', '件', 799, 260, 799, 0, 0, NULL, 799, 0, 0, NULL),
    ('1001CX0003', 1, '1001000001', 'T1001', '纯棉圆领T恤', '件', 69, 25, 69, 59, 0, NULL, 69, 0, 0, NULL);
INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, SalesType, StopFlag, DiscountFlag, CombineFlag, StoreFlag, NewFlag, DownLogNo,
                     CSOptions, BarcodeType, CGroupNo, SGroupNo) VALUES
    ('1001000099', 'ZS001', '优惠返利(买送)', 'ZS001', 0, 0, 0, 0, 1, 0, 31, 0, 1, '001', '001');
INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo)
SELECT g.GoodsNo, F_ComposeSkuBarcode(g.BarCode, g.GoodsCode, c.ColorCode, s.SizeCode, g.CSOptions, g.BarcodeType), c.ColorNo, s.SizeNo
FROM JBGoods g JOIN JBColor c ON c.ColorNo = '001' JOIN JBSize s ON s.SizeNo = '001' WHERE g.GoodsNo = '1001000099';
UPDATE JBBill SET OrderNo = 3 WHERE BillName = 'QTCXOrder';

-- Two days of the shop's till sales, each in the day's shift of the shop's till (71_till_shifts.sql).
-- On the 9th 林小美 sold a T-shirt and a canvas bag and in the evening another bag; between them the
-- shop manager, logged in at the same till, sold a T-shirt at the member discount on 吴先生's card
-- C0001 (the cent rounded off).
-- On the 10th 林小美 sold two T-shirts and a canvas bag and took one T-shirt back, the
-- shop manager sold one more. Here they are open; the demo set the build writes has them closed
-- by the retail day close itself (the demo generator runs it), with the deliveries, receipts and
-- stock movements that close wrote.
INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, ShopNo, CashierNo, EmployeeNo, OnOverOrderNo, Discount, Amount, RealAmount,
                         CashAmount, AdjustAmount, TotalFlag, CardCode) VALUES
    ('XS01012026030900001', '2026-03-09 11:20:00', '1001000002', '1001000001', '1001000001', '1001000002', 'JB01012026030900001', 100,
     148, 148, 148, 0, 0, NULL),
    ('XS01012026030900002', '2026-03-09 16:45:00', '1001000002', '1001000001', '1001000002', '1001000003', 'JB01012026030900001', 90,
     62.1, 62, 62, 0.1, 0, 'C0001'),
    ('XS01012026030900003', '2026-03-09 19:30:00', '1001000002', '1001000001', '1001000001', '1001000002', 'JB01012026030900001', 100,
     79, 79, 79, 0, 0, NULL);
INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, OrigPrice, CKPrice, Price, Discount, Amount, CKAmount) VALUES
    ('XS01012026030900001', 1, '1001000001', '1001000002', '1001000002', 1, 69, 25, 69, 100, 69, 25),
    ('XS01012026030900001', 2, '1001000025', '001', '001', 1, 79, 25, 79, 100, 79, 25),
    ('XS01012026030900002', 1, '1001000001', '1001000001', '1001000002', 1, 69, 25, 62.1, 90, 62.1, 25),
    ('XS01012026030900003', 1, '1001000025', '001', '001', 1, 79, 25, 79, 100, 79, 25);
INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, ShopNo, CashierNo, EmployeeNo, OnOverOrderNo, Discount, Amount, RealAmount,
                         CashAmount, AdjustAmount, TotalFlag) VALUES
    ('XS01012026031000001', '2026-03-10 10:15:00', '1001000002', '1001000001', '1001000001', '1001000002', 'JB01012026031000001', 100,
     217, 217, 217, 0, 0),
    ('XS01012026031000002', '2026-03-10 15:40:00', '1001000002', '1001000001', '1001000001', '1001000002', 'JB01012026031000001', 100,
     -69, -69, -69, 0, 0),
    ('XS01012026031000003', '2026-03-10 18:05:00', '1001000002', '1001000001', '1001000002', '1001000003', 'JB01012026031000001', 100,
     69, 68, 68, 1, 0);
INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, OrigPrice, CKPrice, Price, Discount, Amount, CKAmount) VALUES
    ('XS01012026031000001', 1, '1001000001', '1001000001', '1001000002', 1, 69, 25, 69, 100, 69, 25),
    ('XS01012026031000001', 2, '1001000001', '1001000002', '1001000002', 1, 69, 25, 69, 100, 69, 25),
    ('XS01012026031000001', 3, '1001000025', '001', '001', 1, 79, 25, 79, 100, 79, 25),
    ('XS01012026031000002', 1, '1001000001', '1001000002', '1001000002', -1, 69, 25, 69, 100, -69, -25),
    ('XS01012026031000003', 1, '1001000001', '1001000001', '1001000002', 1, 69, 25, 69, 100, 69, 25);
