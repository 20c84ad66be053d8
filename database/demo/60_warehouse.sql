-- Demo warehouse documents: the opening stock of the main store (approved), a transfer of part of
-- it to the shop's store (approved), a count of the shop's store and a whole-store count of the
-- main store with its count entry, the counts waiting for approval. The
-- stock rows are what the two approvals left: goods totals and colour x size cells agree.

INSERT INTO CKInitStore (OrderNo, OrderDate, StoreNo, CKAmount, Amount, Operator, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001QC0001', '2026-03-01 09:00:00', '1001000001', 1500, 0, '系统管理员', '开帐期初库存', 1, '系统管理员', '2026-03-01 09:30:00', 0, 0, 0);
INSERT INTO CKInitStoreDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, CKPrice, CKAmount) VALUES
    ('1001QC0001', 1, '1001000001', 40, 40, 1, '件', '40件', 25, 1000),
    ('1001QC0001', 2, '1001000025', 20, 20, 1, '个', '20个', 25, 500);
INSERT INTO CKInitStoreDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001QC0001', 1, '1001000001', '1001000001', 10), ('1001QC0001', 1, '1001000001', '1001000002', 10),
    ('1001QC0001', 1, '1001000002', '1001000002', 10), ('1001QC0001', 1, '1001000002', '1001000003', 10),
    ('1001QC0001', 2, '001', '001', 20);

INSERT INTO CKMove (OrderNo, OrderDate, OutStoreNo, InStoreNo, CKAmount, Amount, Operator, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001DB0001', '2026-03-03 10:00:00', '1001000001', '1001000002', 500, 1460, '系统管理员', '天河店铺货', 1, '系统管理员', '2026-03-03 10:20:00', 0, 0, 0);
INSERT INTO CKMoveDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, Price, Amount, CKPrice, CKAmount) VALUES
    ('1001DB0001', 1, '1001000001', 12, 12, 1, '件', '12件', 69, 828, 25, 300),
    ('1001DB0001', 2, '1001000025', 8, 8, 1, '个', '8个', 79, 632, 25, 200);
INSERT INTO CKMoveDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001DB0001', 1, '1001000001', '1001000002', 6), ('1001DB0001', 1, '1001000002', '1001000002', 6),
    ('1001DB0001', 2, '001', '001', 8);

-- The shop counted one black M shirt less than its book (dated no later than the last purchase
-- order: the set's documents move to its day of making by that one). The shop was stocked so
-- that its till days, the README's sale and the mobile client's delivery leave the count room.
INSERT INTO CKCheck (OrderNo, OrderDate, StoreNo, BeginTime, Amount, CKAmount, Operator, Memo, CheckFlag, RedFlag, HasRed, StopFlag) VALUES
    ('1001PD0001', '2026-03-08 08:00:00', '1001000002', '2026-03-08 08:30:00', -25, 0, '系统管理员', '月末盘点', 0, 0, 0, 0);
INSERT INTO CKCheckDetail (OrderNo, SerialNo, GoodsNo, AccountQuantity, RealQuantity, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, CKPrice, CKAmount) VALUES
    ('1001PD0001', 1, '1001000001', 12, 11, -1, 11, 1, '件', '11件', 25, -25),
    ('1001PD0001', 2, '1001000025', 8, 8, 0, 8, 1, '个', '8个', 25, 0);
INSERT INTO CKCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, AccountQuantity, RealQuantity, Quantity) VALUES
    ('1001PD0001', 1, '1001000001', '1001000002', 6, 5, -1), ('1001PD0001', 1, '1001000002', '1001000002', 6, 6, 0),
    ('1001PD0001', 2, '001', '001', 8, 8, 0);

-- The main store counted whole (method two): loaded from its stock, one approved count entry
-- summed into it (two white L shirts missing, the caps all there), waiting for approval.
INSERT INTO CKWholeCheck (OrderNo, OrderDate, StoreNo, BeginTime, Amount, Operator, Memo, CheckFlag, RedFlag, HasRed, StopFlag) VALUES
    ('1001PQ0001', '2026-03-08 09:00:00', '1001000001', '2026-03-08 09:10:00', -50, '系统管理员', '总仓月末盘点', 0, 0, 0, 0);
INSERT INTO CKWholeCheckDetail (OrderNo, SerialNo, GoodsNo, GoodsCode, GoodsName, BarCode, Model, BaseUnit, CSOptions, AccountQuantity,
                                RealQuantity, Quantity, CKPrice, CKAmount)
    SELECT '1001PQ0001', x.SerialNo, g.GoodsNo, g.GoodsCode, g.GoodsName, g.BarCode, g.Model, g.BaseUnit, g.CSOptions, x.A, x.R, x.R - x.A, 25,
           25 * (x.R - x.A)
    FROM (SELECT 1 AS SerialNo, '1001000001' AS GoodsNo, 28 AS A, 26 AS R UNION ALL SELECT 2, '1001000025', 12, 12) x
    JOIN JBGoods g ON g.GoodsNo = x.GoodsNo;
INSERT INTO CKWholeCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, AccountQuantity, RealQuantity, Quantity) VALUES
    ('1001PQ0001', 1, '1001000001', '1001000001', 10, 10, 0), ('1001PQ0001', 1, '1001000001', '1001000002', 4, 4, 0),
    ('1001PQ0001', 1, '1001000002', '1001000002', 4, 4, 0), ('1001PQ0001', 1, '1001000002', '1001000003', 10, 8, -2),
    ('1001PQ0001', 2, '001', '001', 12, 12, 0);
INSERT INTO CKSaveCheck (OrderNo, OrderDate, WholeOrderNo, StoreNo, Operator, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001PL0001', '2026-03-08 09:40:00', '1001PQ0001', '1001000001', '系统管理员', '货架一', 1, '系统管理员', '2026-03-08 09:50:00', 0, 0, 0);
INSERT INTO CKSaveCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit) VALUES
    ('1001PL0001', 1, '1001000001', 26, 26, 1, '件', '26件'),
    ('1001PL0001', 2, '1001000025', 12, 12, 1, '个', '12个');
INSERT INTO CKSaveCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001PL0001', 1, '1001000001', '1001000001', 10), ('1001PL0001', 1, '1001000001', '1001000002', 4),
    ('1001PL0001', 1, '1001000002', '1001000002', 4), ('1001PL0001', 1, '1001000002', '1001000003', 8),
    ('1001PL0001', 2, '001', '001', 12);

INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, CostPrice, Amount, LoseQty) VALUES
    ('1001000001', '1001000001', 28, 25, 700, 0), ('1001000025', '1001000001', 12, 25, 300, 0),
    ('1001000001', '1001000002', 12, 25, 300, 0), ('1001000025', '1001000002', 8, 25, 200, 0);
INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001000001', '1001000001', '1001000001', '1001000001', 10), ('1001000001', '1001000001', '1001000001', '1001000002', 4),
    ('1001000001', '1001000001', '1001000002', '1001000002', 4), ('1001000001', '1001000001', '1001000002', '1001000003', 10),
    ('1001000025', '1001000001', '001', '001', 12),
    ('1001000001', '1001000002', '1001000001', '1001000002', 6), ('1001000001', '1001000002', '1001000002', '1001000002', 6),
    ('1001000025', '1001000002', '001', '001', 8);

-- The next documents of each kind take the second number.
UPDATE JBBill SET OrderNo = 1 WHERE BillName IN ('CKInitStore', 'CKMove', 'CKCheck', 'CKWholeCheck', 'CKSaveCheck');
