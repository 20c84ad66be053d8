-- Demo purchase return: one hoodie of order 1001JD0002 (received by 1001JR0001) sent back to the
-- supplier, settled by 清货 at approval with the return-out 1001JR0003. Stock, the order's
-- returned quantity, the return's own carried-out quantity and the supplier's payable agree.

INSERT INTO JHReOrder (OrderNo, OrderDate, SupplierNo, StoreNo, SettleTypeFlag, PreAmount, Amount, BuyAmount, TaxAmount, FinishFlag,
                       CKJHCheckOrderNO, JHPayOrderNO, DepartmentNo, Operator, RePayType, RecordCount, Memo, ReturnOrderNo, Discount,
                       TaxRate, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001JT0001', '2026-03-09 11:00:00', '1001000002', '1001000001', 1, 0, 60, 60, 0, 1, '1001JR0003', '', '10010001', '系统管理员',
     NULL, 1, '由进货订单《1001JD0002》生成', '1001JD0002', 100, 0, 1, '系统管理员', '2026-03-09 11:10:00', 0, 0, 0);
INSERT INTO JHReOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, OrigPrice, Discount, Price,
                             BuyAmount, TaxRate, TaxAmount, Amount, RelateOrderNo, OrderSerialNo, InStoreQty, Memo) VALUES
    ('1001JT0001', 1, '1001000006', 1, 1, 1, '件', '1件', 60, 100, 60, 60, 0, 0, 60, '1001JD0002', 1, 1, '袖口开线');
INSERT INTO JHReOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity, InStoreQty) VALUES
    ('1001JT0001', 1, '1001000001', '1001000003', 1, 1);

-- The return-out its approval generated, approved, at the return's price as cost.
INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, Amount, BuyAmount, TaxAmount, CKAmount, PayAmount,
                       AdjustAmount, PatchAmount, ThisPayAmount, ThisAdjAmount, OrderPreAmt, CollateType, JHPayOrderNO, DepartmentNo,
                       Operator, RePayType, RecordCount, Memo, BillOrderNo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001JR0003', '2026-03-09 11:00:00', '1001000002', '1001000001', 2, 60, 60, 0, 60, 0, 0, 0, 0, 0, 0, 0, '', '10010001',
     '系统管理员', NULL, 1, '由进货退回单《1001JT0001》的<清货>方式生成', '1001JT0001', 1, '系统管理员', '2026-03-09 11:10:00', 0, 0, 0);
INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, OrigPrice, Discount, Price,
                             BuyAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount, RelatedOrderNo, OrderSerialNo) VALUES
    ('1001JR0003', 1, '1001000006', 1, 1, 1, '件', '1件', 60, 100, 60, 60, 0, 0, 60, 60, 60, '1001JT0001', 1);
INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001JR0003', 1, '1001000001', '1001000003', 1);

-- Its postings: the goods out of the store, the payable lowered, the order's line returned.
UPDATE CKCurrStoreCS SET Quantity = Quantity - 1
 WHERE StoreNo = '1001000001' AND GoodsNo = '1001000006' AND ColorNo = '1001000001' AND SizeNo = '1001000003';
UPDATE CKCurrStore SET Quantity = Quantity - 1, Amount = Amount - 60 WHERE StoreNo = '1001000001' AND GoodsNo = '1001000006';
UPDATE JBSupplier SET NeedPay = COALESCE(NeedPay, 0) - 60 WHERE SupplierNo = '1001000002';
UPDATE JHOrderDetail SET ReturnQty = COALESCE(ReturnQty, 0) + 1 WHERE OrderNo = '1001JD0002' AND SerialNo = 1;

UPDATE JBBill SET OrderNo = 3 WHERE BillName = 'CKJHCheck';
UPDATE JBBill SET OrderNo = 1 WHERE BillName = 'JHReOrder';
