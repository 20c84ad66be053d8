-- Demo sales and finance documents: six of the eight hoodies of sales order 1001XD0002 delivered
-- and partly collected by a customer receipt into the bank account, a return of one of them
-- approved and waiting for its return-in, and the shop's own money: rent paid, scrap sold and
-- cash banked, with an electricity bill still being entered. Stock, the order's delivered
-- quantities, the client's receivable and the accounts agree with them.

INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, Amount, SaleAmount, TaxAmount, CKAmount, PayAmount,
                       AdjustAmount, PatchAmount, ThisPayAmount, ThisAdjAmount, OrderPreAmt, CollateType, XSReceiveOrderNO, DepartmentNo,
                       EmployeeNo, Operator, RePayType, RecordCount, Memo, BillOrderNo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed,
                       StopFlag) VALUES
    ('1001XC0001', '2026-03-11 08:00:00', '1001000003', '1001000001', 1, 1014, 1014, 0, 360, 600, 0, 0, 0, 0, 0, 0, '', '10010001',
     '1001000001', '系统管理员', NULL, 1, '由销售订单《1001XD0002》生成', '1001XD0002', 1, '系统管理员', '2026-03-11 08:10:00', 0, 0, 0);
INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, OrigPrice, Discount, Price,
                             SaleAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount, RelatedOrderNo, OrderSerialNo) VALUES
    ('1001XC0001', 1, '1001000006', 6, 6, 1, '件', '6件', 169, 100, 169, 1014, 0, 0, 1014, 60, 360, '1001XD0002', 1);
INSERT INTO CKXSCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('1001XC0001', 1, '1001000001', '1001000002', 2), ('1001XC0001', 1, '1001000001', '1001000003', 2),
    ('1001XC0001', 1, '1001000005', '1001000003', 2);

-- The delivery's postings: the order's delivered quantities, the goods out of the store by colour
-- and size, the receivable raised.
UPDATE XSOrderDetail SET OutStoreQty = 6 WHERE OrderNo = '1001XD0002' AND SerialNo = 1;
UPDATE XSOrderDetailCS SET OutStoreQty = 2
WHERE OrderNo = '1001XD0002' AND SerialNo = 1
  AND ((ColorNo = '1001000001' AND SizeNo IN ('1001000002', '1001000003')) OR (ColorNo = '1001000005' AND SizeNo = '1001000003'));
UPDATE CKCurrStore SET Quantity = Quantity - 6, Amount = Amount - 360 WHERE StoreNo = '1001000001' AND GoodsNo = '1001000006';
UPDATE CKCurrStoreCS SET Quantity = Quantity - 2
WHERE StoreNo = '1001000001' AND GoodsNo = '1001000006'
  AND ((ColorNo = '1001000001' AND SizeNo IN ('1001000002', '1001000003')) OR (ColorNo = '1001000005' AND SizeNo = '1001000003'));
UPDATE JBClient SET NeedRecive = COALESCE(NeedRecive, 0) + 1014 WHERE ClientNo = '1001000003';

-- A customer receipt of 600 into the bank account collating the delivery.
INSERT INTO XSReceive (OrderNo, OrderDate, ClientNo, PayType, LastAmount, Amount, AdjustAmount, DepartmentNo, Operator, RePayType,
                       RecordCount, Memo, BillOrderNo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001SK0001', '2026-03-11 10:00:00', '1001000003', 1, 1014, 600, 0, '10010001', '系统管理员', '002', 1, '卫衣货款首笔', NULL,
     1, '系统管理员', '2026-03-11 10:05:00', 0, 0, 0);
INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount, Memo) VALUES
    ('1001SK0001', 1, '1001XC0001', 1, 600, 0, 600, NULL);
UPDATE JBClient SET NeedRecive = COALESCE(NeedRecive, 0) - 600 WHERE ClientNo = '1001000003';
UPDATE JBAccountDetail SET Amount = COALESCE(Amount, 0) + 600 WHERE AccSubjectNo = '002';

-- One red M hoodie sent back against the order, approved without settlement: a return-in will
-- take it back.
INSERT INTO XSReOrder (OrderNo, OrderDate, ClientNo, StoreNo, SettleTypeFlag, PreAmount, Amount, SaleAmount, TaxAmount, CKAmount,
                       Discount, TaxRate, ReturnOrderNo, FinishFlag, DepartmentNo, EmployeeNo, Operator, RecordCount, Memo, CheckFlag,
                       CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001XT0001', '2026-03-11 11:00:00', '1001000003', '1001000001', 0, 0, 169, 169, 0, 60, 100, 0, '1001XD0002', 0, '10010001',
     '1001000001', '系统管理员', 1, '由销售订单《1001XD0002》生成', 1, '系统管理员', '2026-03-11 11:10:00', 0, 0, 0);
INSERT INTO XSReOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, OrigPrice, Discount, Price,
                             SaleAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount, RelateOrderNo, OrderSerialNo, InStoreQty, Memo) VALUES
    ('1001XT0001', 1, '1001000006', 1, 1, 1, '件', '1件', 169, 100, 169, 169, 0, 0, 169, 60, 60, '1001XD0002', 1, 0, '袖口开线');
INSERT INTO XSReOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity, InStoreQty) VALUES
    ('1001XT0001', 1, '1001000001', '1001000002', 1, 0);

UPDATE JBBill SET OrderNo = 1 WHERE BillName IN ('CKXSCheck', 'XSReceive', 'XSReOrder');

-- The shop's own money: March rent paid in cash, scrap sold for cash, cash banked; the
-- electricity bill is still being entered.
INSERT INTO CWExpense (OrderNo, OrderDate, DepartmentNo, EmployeeNo, Operator, RePayType, Amount, RecordCount, Memo, CheckFlag, CheckMan,
                       CheckDate, RedFlag, HasRed) VALUES
    ('1001QZ0001', '2026-03-01 09:00:00', '10010001', '1001000001', '系统管理员', '001', 2000, 1, '三月房租', 1, '系统管理员',
     '2026-03-01 09:10:00', 0, 0),
    ('1001QZ0002', '2026-03-11 16:00:00', '10010001', '1001000001', '系统管理员', '001', 320, 1, '三月电费', 0, NULL, NULL, 0, 0);
INSERT INTO CWExpenseDetail (OrderNo, SerialNo, ExpenseNo, Amount, Memo) VALUES
    ('1001QZ0001', 1, '1001000001', 2000, NULL),
    ('1001QZ0002', 1, '1001000002', 320, NULL);
INSERT INTO CWInCome (OrderNo, OrderDate, DepartmentNo, EmployeeNo, Operator, RePayType, Amount, RecordCount, Memo, CheckFlag, CheckMan,
                      CheckDate, RedFlag, HasRed) VALUES
    ('1001QS0001', '2026-03-10 17:00:00', '10010001', '1001000001', '系统管理员', '001', 150, 1, '纸箱废品', 1, '系统管理员',
     '2026-03-10 17:05:00', 0, 0);
INSERT INTO CWInComeDetail (OrderNo, SerialNo, ExpenseNo, Amount, Memo) VALUES ('1001QS0001', 1, '1001000004', 150, NULL);
INSERT INTO CWBank (OrderNo, OrderDate, DepartmentNo, EmployeeNo, Operator, Amount, RecordCount, Memo, CheckFlag, CheckMan, CheckDate,
                    RedFlag, HasRed) VALUES
    ('1001YH0001', '2026-03-11 11:00:00', '10010001', '1001000001', '系统管理员', 5000, 1, '现金存入工商银行', 1, '系统管理员',
     '2026-03-11 11:05:00', 0, 0);
INSERT INTO CWBankDetail (OrderNo, SerialNo, OutRePayType, InRePayType, Amount, Memo) VALUES ('1001YH0001', 1, '001', '002', 5000, NULL);
UPDATE JBAccountDetail SET Amount = COALESCE(Amount, 0) - 2000 + 150 - 5000 WHERE AccSubjectNo = '001';
UPDATE JBAccountDetail SET Amount = COALESCE(Amount, 0) + 5000 WHERE AccSubjectNo = '002';
UPDATE JBBill SET OrderNo = 2 WHERE BillName = 'CWExpense';
UPDATE JBBill SET OrderNo = 1 WHERE BillName IN ('CWInCome', 'CWBank');
