-- Demo warehouse purchase documents: the hoodies of order 1001JD0002 received in full and partly
-- paid by a supplier payment, their freight as an open purchase expense, and a return-out of two
-- of them still being entered. Stock, the order's received quantities, the supplier's payable
-- and the cash account agree with them.

INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, Amount, BuyAmount, TaxAmount, CKAmount, PayAmount,
                       AdjustAmount, PatchAmount, ThisPayAmount, ThisAdjAmount, OrderPreAmt, CollateType, JHPayOrderNO, DepartmentNo,
                       Operator, RePayType, RecordCount, Memo, BillOrderNo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001JR0001', '2026-03-06 10:20:00', '1001000002', '1001000001', 1, 1440, 1440, 0, 1440, 1000, 0, 0, 0, 0, 0, 0, '', '10010001',
     '系统管理员', NULL, 1, '由进货订单《1001JD0002》生成', '1001JD0002', 1, '系统管理员', '2026-03-06 10:30:00', 0, 0, 0),
    ('1001JR0002', '2026-03-08 09:00:00', '1001000002', '1001000001', 2, 120, 120, 0, 120, 0, 0, 0, 0, 0, 0, 0, '', '10010001',
     '系统管理员', NULL, 1, '两件线头，退回', NULL, 0, NULL, NULL, 0, 0, 0);

INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, OrigPrice, Discount, Price,
                             BuyAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount, RelatedOrderNo, OrderSerialNo) VALUES
    ('1001JR0001', 1, '1001000006', 24, 24, 1, '件', '24件', 60, 100, 60, 1440, 0, 0, 1440, 60, 1440, '1001JD0002', 1),
    ('1001JR0002', 1, '1001000006', 2, 2, 1, '件', '2件', 60, 100, 60, 120, 0, 0, 120, 60, 120, NULL, NULL);

INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity)
SELECT '1001JR0001', 1, ColorNo, SizeNo, Quantity FROM JHOrderDetailCS WHERE OrderNo = '1001JD0002';
INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001JR0002', 1, '1001000001', '1001000003', 1), ('1001JR0002', 1, '1001000005', '1001000003', 1);

-- The receipt's postings: the order received and finished, the goods in the store by colour and
-- size, the payable raised.
UPDATE JHOrderDetail SET InStoreQty = Quantity WHERE OrderNo = '1001JD0002';
UPDATE JHOrderDetailCS SET InStoreQty = Quantity WHERE OrderNo = '1001JD0002';
UPDATE JHOrder SET FinishFlag = 1 WHERE OrderNo = '1001JD0002';
INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity)
SELECT '1001000001', '1001000006', ColorNo, SizeNo, Quantity FROM JHOrderDetailCS WHERE OrderNo = '1001JD0002';
INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) VALUES ('1001000001', '1001000006', 24, 60, 1440);
UPDATE JBGoods SET LastBuyPrice = 60, LastBuyDate = '2026-03-06 00:00:00' WHERE GoodsNo = '1001000006';

-- A supplier payment of 1000 in cash collating the receipt.
INSERT INTO JHPay (OrderNo, OrderDate, SupplierNo, PayType, LastAmount, Amount, AdjustAmount, DepartmentNo, Operator, RePayType,
                   RecordCount, Memo, BillOrderNo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001FK0001', '2026-03-07 09:00:00', '1001000002', 1, 1440, 1000, 0, '10010001', '系统管理员', '001', 1, '卫衣首付款', NULL,
     1, '系统管理员', '2026-03-07 09:05:00', 0, 0, 0);
INSERT INTO JHPayDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount, Memo) VALUES
    ('1001FK0001', 1, '1001JR0001', 1, 1000, 0, 1000, NULL);
UPDATE JBSupplier SET NeedPay = COALESCE(NeedPay, 0) + 1440 - 1000 WHERE SupplierNo = '1001000002';
UPDATE JBAccountDetail SET Amount = COALESCE(Amount, 0) - 1000 WHERE AccSubjectNo = '001';

-- The next receipt and payment take the third and second numbers.
UPDATE JBBill SET OrderNo = 2 WHERE BillName = 'CKJHCheck';
UPDATE JBBill SET OrderNo = 1 WHERE BillName = 'JHPay';

-- Freight the supplier paid for the hoodies, approved and still open: the payable grows by it.
INSERT INTO JHExpense (OrderNo, OrderDate, SupplierNo, ExpenseType, Amount, PayAmount, AdjustAmount, CollateType, JHPayOrderNO, DepartmentNo,
                       Operator, RecordCount, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001JF0001', '2026-03-06 11:00:00', '1001000002', '对方垫付', 30, 0, 0, 0, '', '10010001', '系统管理员', 1, '卫衣到货运费',
     1, '系统管理员', '2026-03-06 11:05:00', 0, 0, 0);
INSERT INTO JHExpenseDetail (OrderNo, SerialNo, ExpenseNo, Amount, Memo) VALUES ('1001JF0001', 1, '1001000003', 30, NULL);
UPDATE JBSupplier SET NeedPay = COALESCE(NeedPay, 0) + 30 WHERE SupplierNo = '1001000002';
UPDATE JBBill SET OrderNo = 1 WHERE BillName = 'JHExpense';
