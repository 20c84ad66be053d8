-- Demo web shop and mobile client. A shop member taken over as a client, her paid order of a
-- canvas bag and two black M T-shirts, and the shop's first delivery of that order (the bag, out of
-- the shop store 1001000002, as the download takes it out); the T-shirts are still to be sent.
-- Neither document is approved yet.
INSERT INTO JBClient (ClientNo, ClientCode, ClientName, EMail, MobilePhone, B2CUserId, NeedRecive, NewFlag, StopFlag) VALUES
    ('1001000004', 'lili88', 'lili88@example.com', 'lili88@example.com', '13800000088', 3, 0, 1, 0);

INSERT INTO B2COrder (OrderNo, OrderDate, ClientNo, StoreNo, B2COrderId, OrderStatus, Consignee, Address, Tel, Mobile, ShippingFee,
                      MoneyPaid, Pay_time, Amount, SaleAmount, TaxAmount, CKAmount, Operator, RecordCount, CheckFlag) VALUES
    ('2026030898765', '2026-03-08 20:15:00', '1001000004', '1001000002', 12, '已确认', '李丽', '广州市天河区体育西路88号', '',
     '13800000088', 10, 227, '2026-03-08 20:16:00', 217, 217, 0, 75, '网店', 2, 0);
INSERT INTO B2COrderDetail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity, OrigPrice, Discount, Price, SaleAmount, TaxRate, TaxAmount,
                            Amount, CKPrice, CKAmount) VALUES
    ('2026030898765', 1, '1001000025', '1001000002', 1, 79, 100, 79, 79, 0, 0, 79, 25, 25),
    ('2026030898765', 2, '1001000001', '1001000002', 2, 69, 100, 69, 138, 0, 0, 138, 25, 50);
INSERT INTO B2COrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('2026030898765', 1, '001', '001', 1), ('2026030898765', 2, '1001000001', '1001000002', 2);

INSERT INTO B2CCKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, B2CDeliveryid, B2COrdeNo, Consignee, Address, Tel, Mobile, InvoiceNo,
                          ShippingName, ShippingFee, Shipping_time, Amount, SaleAmount, TaxAmount, CKAmount, Operator, RecordCount,
                          CheckFlag) VALUES
    ('2026030901234', '2026-03-09 09:30:00', '1001000004', '1001000002', 5, '2026030898765', '李丽', '广州市天河区体育西路88号', '',
     '13800000088', 'SF1234567890', '顺丰速运', 10, '2026-03-09 09:30:00', 79, 79, 0, 25, 'admin', 1, 0);
INSERT INTO B2CCKXSCheckDetail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity, Price, SaleAmount, TaxRate, TaxAmount, Amount, CKPrice,
                                CKAmount) VALUES
    ('2026030901234', 1, '1001000025', '1001000002', 1, 79, 79, 0, 0, 79, 25, 25);
INSERT INTO B2CCKXSCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES
    ('2026030901234', 1, '001', '001', 1);
UPDATE CKCurrStore SET Quantity = Quantity - 1, Amount = Amount - 25 WHERE GoodsNo = '1001000025' AND StoreNo = '1001000002';
UPDATE CKCurrStoreCS SET Quantity = Quantity - 1
WHERE GoodsNo = '1001000025' AND StoreNo = '1001000002' AND ColorNo = '001' AND SizeNo = '001';

-- The mobile client's display settings, and what a salesman entered on it in the shop: ten bags
-- received from the supplier and two sold to 佛山百家服装店, both waiting for approval here.
INSERT INTO MB_SysSet (RptLines, AddGoodsCount, Chart3D, ChartMonth, ChartQuantityTotal, ChartBar) VALUES (20, 10, '0', '1', '0', '1');

INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, Amount, BuyAmount, TaxAmount, CKAmount, CollateType,
                       Operator, RecordCount, Memo, CheckFlag, RedFlag, HasRed, StopFlag) VALUES
    ('1001JR0004', '2026-03-09 10:05:00', '1001000002', '1001000002', 1, 250, 250, 0, 250, 0, '手机端用户', 1, '手机端录入', 0, 0, 0, 0);
INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, OrigPrice, Discount, Price,
                             BuyAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount) VALUES
    ('1001JR0004', 1, '1001000025', 10, 10, 1, '个', '10个', 25, 100, 25, 250, 0, 0, 250, 25, 250);
INSERT INTO CKJHCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('1001JR0004', 1, '001', '001', 10);

INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, Amount, SaleAmount, TaxAmount, CKAmount, CollateType,
                       Operator, RecordCount, Memo, CheckFlag, RedFlag, HasRed, StopFlag) VALUES
    ('1001XC0002', '2026-03-09 15:40:00', '1001000002', '1001000002', 1, 158, 158, 0, 50, 0, '手机端用户', 1, '手机端录入', 0, 0, 0, 0);
INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, UnitQuantity, UnitRate, Unit, MixUnit, OrigPrice, Discount, Price,
                             SaleAmount, TaxRate, TaxAmount, Amount, CKPrice, CKAmount) VALUES
    ('1001XC0002', 1, '1001000025', 2, 2, 1, '个', '2个', 79, 100, 79, 158, 0, 0, 158, 25, 50);
INSERT INTO CKXSCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('1001XC0002', 1, '001', '001', 2);

UPDATE JBBill SET OrderNo = 4 WHERE BillName = 'CKJHCheck';
UPDATE JBBill SET OrderNo = 2 WHERE BillName = 'CKXSCheck';
