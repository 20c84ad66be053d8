-- The till-sales reports name each payment kind as the till does (现金, 储值卡, 银行卡, 现金券,
-- 微信支付) and show every kind, so that their payment columns add up to what the sales took in:
-- the stored-value card's column was captioned 会员卡, the vouchers' 储值卡, and some reports lacked
-- the card's, the WeChat pay's or every kind but cash. A set still holding a text as shipped before
-- takes the new one; a text an operator changed stays theirs. Columns get their new captions where
-- the operator kept the shipped one, and the new kinds' columns where the text returns them.

-- SQLQryQTXSCashierDetail
UPDATE XTSqlField SET CClientName='储值卡' WHERE DataNo='SQLQryQTXSCashierDetail' AND SqFieldName='CardAmount' AND SqCFieldName='会员卡' AND CClientName=SqCFieldName;
UPDATE XTSqlField SET SqCFieldName='储值卡' WHERE DataNo='SQLQryQTXSCashierDetail' AND SqFieldName='CardAmount' AND SqCFieldName='会员卡';
UPDATE XTSqlField SET CClientName='现金券' WHERE DataNo='SQLQryQTXSCashierDetail' AND SqFieldName='CashCardAmount' AND SqCFieldName='储值卡' AND CClientName=SqCFieldName;
UPDATE XTSqlField SET SqCFieldName='现金券' WHERE DataNo='SQLQryQTXSCashierDetail' AND SqFieldName='CashCardAmount' AND SqCFieldName='储值卡';
-- The columns after the new ones move up (through a far range, as the key holds them apart).
UPDATE XTSqlField SET SerialNo=SerialNo+100000 WHERE DataNo='SQLQryQTXSCashierDetail' AND SerialNo>=10 AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SQLQryQTXSCashierDetail' AND d.DataSql LIKE '%AS WXAmount%')
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTXSCashierDetail' AND f.SqFieldName='WXAmount');
INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag,
    CClientName, ClientWidth, ClientVisibleFlag)
SELECT 'SQLQryQTXSCashierDetail', 10, 'WXAmount', '微信支付', 80, 1, 1, 0, 0, 0, '微信支付', 80, 1 FROM XTSqlData
WHERE DataNo='SQLQryQTXSCashierDetail' AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SQLQryQTXSCashierDetail' AND d.DataSql LIKE '%AS WXAmount%')
    AND EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTXSCashierDetail' AND f.SerialNo>=100000)
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTXSCashierDetail' AND f.SqFieldName='WXAmount');
UPDATE XTSqlField SET SerialNo=SerialNo-100000+1 WHERE DataNo='SQLQryQTXSCashierDetail' AND SerialNo>=100000;

-- SQLQryQTXSCashierTotal
UPDATE XTSqlData SET DataSql=REPLACE(DataSql,
    'SUM(RealAmount)',
    'SUM(WXAmount) AS WXAmount, SUM(RealAmount)')
WHERE DataNo='SQLQryQTXSCashierTotal' AND DataSql=
'SELECT CashierCode, CashierName, SUM(CashAmount) AS CashAmount, SUM(CardAmount) AS CardAmount, SUM(BankCardAmount) AS BankCardAmount, SUM(CashCardAmount) AS CashCardAmount, SUM(RealAmount) AS RealAmount, SUM(AdjustAmount) AS AdjustAmount, SUM(Amount) AS Amount
FROM (
SELECT s.OrderNo, s.OrderDate, p.ShopCode, p.ShopNAme AS ShopName, st.StoreName, c.CashierCode, c.CashierName,
       COALESCE(s.CashAmount, 0) AS CashAmount, COALESCE(s.CardAmount, 0) AS CardAmount, COALESCE(s.BankCardAmount, 0) AS BankCardAmount,
       COALESCE(s.Card1Amount, 0) AS CashCardAmount, COALESCE(s.WXAmount, 0) AS WXAmount, COALESCE(s.RealAmount, 0) AS RealAmount,
       COALESCE(s.AdjustAmount, 0) AS AdjustAmount, COALESCE(s.Amount, 0) AS Amount, s.CardCode AS CardsCode
FROM QTSaleOrder s
LEFT JOIN QTShop p ON p.ShopNo = s.ShopNo
LEFT JOIN JBStore st ON st.StoreNo = s.StoreNo
LEFT JOIN QTCashier c ON c.CashierNo = s.CashierNo
) q
WHERE %s
GROUP BY CashierCode, CashierName
ORDER BY COALESCE(CashierCode, '''')';

UPDATE XTSqlField SET CClientName='储值卡' WHERE DataNo='SQLQryQTXSCashierTotal' AND SqFieldName='CardAmount' AND SqCFieldName='会员卡' AND CClientName=SqCFieldName;
UPDATE XTSqlField SET SqCFieldName='储值卡' WHERE DataNo='SQLQryQTXSCashierTotal' AND SqFieldName='CardAmount' AND SqCFieldName='会员卡';
UPDATE XTSqlField SET CClientName='现金券' WHERE DataNo='SQLQryQTXSCashierTotal' AND SqFieldName='CashCardAmount' AND SqCFieldName='储值卡' AND CClientName=SqCFieldName;
UPDATE XTSqlField SET SqCFieldName='现金券' WHERE DataNo='SQLQryQTXSCashierTotal' AND SqFieldName='CashCardAmount' AND SqCFieldName='储值卡';
-- The columns after the new ones move up (through a far range, as the key holds them apart).
UPDATE XTSqlField SET SerialNo=SerialNo+100000 WHERE DataNo='SQLQryQTXSCashierTotal' AND SerialNo>=7 AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SQLQryQTXSCashierTotal' AND d.DataSql LIKE '%SUM(WXAmount) AS WXAmount%')
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTXSCashierTotal' AND f.SqFieldName='WXAmount');
INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag,
    CClientName, ClientWidth, ClientVisibleFlag)
SELECT 'SQLQryQTXSCashierTotal', 7, 'WXAmount', '微信支付', 80, 1, 1, 0, 0, 0, '微信支付', 80, 1 FROM XTSqlData
WHERE DataNo='SQLQryQTXSCashierTotal' AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SQLQryQTXSCashierTotal' AND d.DataSql LIKE '%SUM(WXAmount) AS WXAmount%')
    AND EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTXSCashierTotal' AND f.SerialNo>=100000)
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTXSCashierTotal' AND f.SqFieldName='WXAmount');
UPDATE XTSqlField SET SerialNo=SerialNo-100000+1 WHERE DataNo='SQLQryQTXSCashierTotal' AND SerialNo>=100000;

-- SQLQryShopSaleT
UPDATE XTSqlData SET DataSql=REPLACE(DataSql,
    'SUM(BankCardAmount)',
    'SUM(CardAmount) AS CardAmount, SUM(BankCardAmount)')
WHERE DataNo='SQLQryShopSaleT' AND DataSql=
'SELECT ShopCode, ShopName, SUM(CashAmount) AS CashAmount, SUM(BankCardAmount) AS BankCardAmount, SUM(CashCardAmount) AS CashCardAmount, SUM(WXAmount) AS WXAmount, SUM(RealAmount) AS RealAmount, SUM(AdjustAmount) AS AdjustAmount, SUM(Amount) AS Amount
FROM (
SELECT s.OrderNo, s.OrderDate, p.ShopCode, p.ShopNAme AS ShopName, st.StoreName, c.CashierCode, c.CashierName,
       COALESCE(s.CashAmount, 0) AS CashAmount, COALESCE(s.CardAmount, 0) AS CardAmount, COALESCE(s.BankCardAmount, 0) AS BankCardAmount,
       COALESCE(s.Card1Amount, 0) AS CashCardAmount, COALESCE(s.WXAmount, 0) AS WXAmount, COALESCE(s.RealAmount, 0) AS RealAmount,
       COALESCE(s.AdjustAmount, 0) AS AdjustAmount, COALESCE(s.Amount, 0) AS Amount, s.CardCode AS CardsCode
FROM QTSaleOrder s
LEFT JOIN QTShop p ON p.ShopNo = s.ShopNo
LEFT JOIN JBStore st ON st.StoreNo = s.StoreNo
LEFT JOIN QTCashier c ON c.CashierNo = s.CashierNo
) q
WHERE %s
GROUP BY ShopCode, ShopName
ORDER BY COALESCE(ShopCode, '''')';

UPDATE XTSqlField SET CClientName='现金券' WHERE DataNo='SQLQryShopSaleT' AND SqFieldName='CashCardAmount' AND SqCFieldName='储值卡' AND CClientName=SqCFieldName;
UPDATE XTSqlField SET SqCFieldName='现金券' WHERE DataNo='SQLQryShopSaleT' AND SqFieldName='CashCardAmount' AND SqCFieldName='储值卡';
UPDATE XTSqlField SET CClientName='微信支付' WHERE DataNo='SQLQryShopSaleT' AND SqFieldName='WXAmount' AND SqCFieldName='微信' AND CClientName=SqCFieldName;
UPDATE XTSqlField SET SqCFieldName='微信支付' WHERE DataNo='SQLQryShopSaleT' AND SqFieldName='WXAmount' AND SqCFieldName='微信';
-- The columns after the new ones move up (through a far range, as the key holds them apart).
UPDATE XTSqlField SET SerialNo=SerialNo+100000 WHERE DataNo='SQLQryShopSaleT' AND SerialNo>=4 AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SQLQryShopSaleT' AND d.DataSql LIKE '%SUM(CardAmount) AS CardAmount%')
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryShopSaleT' AND f.SqFieldName='CardAmount');
INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag,
    CClientName, ClientWidth, ClientVisibleFlag)
SELECT 'SQLQryShopSaleT', 4, 'CardAmount', '储值卡', 80, 1, 1, 0, 0, 0, '储值卡', 80, 1 FROM XTSqlData
WHERE DataNo='SQLQryShopSaleT' AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SQLQryShopSaleT' AND d.DataSql LIKE '%SUM(CardAmount) AS CardAmount%')
    AND EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryShopSaleT' AND f.SerialNo>=100000)
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryShopSaleT' AND f.SqFieldName='CardAmount');
UPDATE XTSqlField SET SerialNo=SerialNo-100000+1 WHERE DataNo='SQLQryShopSaleT' AND SerialNo>=100000;

-- SqlQryQTCardTotal
UPDATE XTSqlData SET DataSql=REPLACE(DataSql,
    'SUM(AdjustAmount)',
    'SUM(BankCardAmount) AS BankCardAmount, SUM(CashCardAmount) AS CashCardAmount, SUM(WXAmount) AS WXAmount, SUM(RealAmount) AS RealAmount, SUM(AdjustAmount)')
WHERE DataNo='SqlQryQTCardTotal' AND DataSql=
'SELECT CardsCode, HolderName, SUM(CardAmount) AS CardAmount, SUM(CashAmount) AS CashAmount, SUM(AdjustAmount) AS AdjustAmount, SUM(Amount) AS Amount
FROM (
SELECT s.OrderNo, s.OrderDate, p.ShopCode, p.ShopNAme AS ShopName, st.StoreName, c.CashierCode, c.CashierName,
       COALESCE(s.CashAmount, 0) AS CashAmount, COALESCE(s.CardAmount, 0) AS CardAmount, COALESCE(s.BankCardAmount, 0) AS BankCardAmount,
       COALESCE(s.Card1Amount, 0) AS CashCardAmount, COALESCE(s.WXAmount, 0) AS WXAmount, COALESCE(s.RealAmount, 0) AS RealAmount,
       COALESCE(s.AdjustAmount, 0) AS AdjustAmount, COALESCE(s.Amount, 0) AS Amount, s.CardCode AS CardsCode, q2.HolderNAme AS HolderName
FROM QTSaleOrder s
JOIN QTCards q2 ON q2.CardsCode = s.CardCode
LEFT JOIN QTShop p ON p.ShopNo = s.ShopNo
LEFT JOIN JBStore st ON st.StoreNo = s.StoreNo
LEFT JOIN QTCashier c ON c.CashierNo = s.CashierNo
) q
WHERE %s
GROUP BY CardsCode, HolderName
ORDER BY COALESCE(CardsCode, '''')';

UPDATE XTSqlField SET CClientName='储值卡' WHERE DataNo='SqlQryQTCardTotal' AND SqFieldName='CardAmount' AND SqCFieldName='卡付金额' AND CClientName=SqCFieldName;
UPDATE XTSqlField SET SqCFieldName='储值卡' WHERE DataNo='SqlQryQTCardTotal' AND SqFieldName='CardAmount' AND SqCFieldName='卡付金额';
-- The columns after the new ones move up (through a far range, as the key holds them apart).
UPDATE XTSqlField SET SerialNo=SerialNo+100000 WHERE DataNo='SqlQryQTCardTotal' AND SerialNo>=5 AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SqlQryQTCardTotal' AND d.DataSql LIKE '%SUM(BankCardAmount) AS BankCardAmount%')
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SqlQryQTCardTotal' AND f.SqFieldName='BankCardAmount');
INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag,
    CClientName, ClientWidth, ClientVisibleFlag)
SELECT 'SqlQryQTCardTotal', 5, 'BankCardAmount', '银行卡', 80, 1, 1, 0, 0, 0, '银行卡', 80, 1 FROM XTSqlData
WHERE DataNo='SqlQryQTCardTotal' AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SqlQryQTCardTotal' AND d.DataSql LIKE '%SUM(BankCardAmount) AS BankCardAmount%')
    AND EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SqlQryQTCardTotal' AND f.SerialNo>=100000)
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SqlQryQTCardTotal' AND f.SqFieldName='BankCardAmount');
INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag,
    CClientName, ClientWidth, ClientVisibleFlag)
SELECT 'SqlQryQTCardTotal', 6, 'CashCardAmount', '现金券', 80, 1, 1, 0, 0, 0, '现金券', 80, 1 FROM XTSqlData
WHERE DataNo='SqlQryQTCardTotal' AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SqlQryQTCardTotal' AND d.DataSql LIKE '%SUM(CashCardAmount) AS CashCardAmount%')
    AND EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SqlQryQTCardTotal' AND f.SerialNo>=100000)
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SqlQryQTCardTotal' AND f.SqFieldName='CashCardAmount');
INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag,
    CClientName, ClientWidth, ClientVisibleFlag)
SELECT 'SqlQryQTCardTotal', 7, 'WXAmount', '微信支付', 80, 1, 1, 0, 0, 0, '微信支付', 80, 1 FROM XTSqlData
WHERE DataNo='SqlQryQTCardTotal' AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SqlQryQTCardTotal' AND d.DataSql LIKE '%SUM(WXAmount) AS WXAmount%')
    AND EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SqlQryQTCardTotal' AND f.SerialNo>=100000)
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SqlQryQTCardTotal' AND f.SqFieldName='WXAmount');
INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag,
    CClientName, ClientWidth, ClientVisibleFlag)
SELECT 'SqlQryQTCardTotal', 8, 'RealAmount', '实收金额', 90, 1, 1, 0, 0, 0, '实收金额', 90, 1 FROM XTSqlData
WHERE DataNo='SqlQryQTCardTotal' AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SqlQryQTCardTotal' AND d.DataSql LIKE '%SUM(RealAmount) AS RealAmount%')
    AND EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SqlQryQTCardTotal' AND f.SerialNo>=100000)
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SqlQryQTCardTotal' AND f.SqFieldName='RealAmount');
UPDATE XTSqlField SET SerialNo=SerialNo-100000+4 WHERE DataNo='SqlQryQTCardTotal' AND SerialNo>=100000;

-- SQLQryQTOverTotal
UPDATE XTSqlData SET DataSql=REPLACE(DataSql,
    'COALESCE(o.GetAmount,',
    'COALESCE(o.CardAmount, 0) AS CardAmount, COALESCE(o.BankCardAmount, 0) AS BankCardAmount, COALESCE(o.Card1Amount, 0) AS CashCardAmount,
       COALESCE(o.WXAmount, 0) AS WXAmount, COALESCE(o.GetAmount,')
WHERE DataNo='SQLQryQTOverTotal' AND DataSql=
'SELECT * FROM (
SELECT o.OrderNo, p.ShopCode, p.ShopNAme AS ShopName, c.CashierCode, c.CashierName, o.OnTime, o.OverTime,
       COALESCE(o.OnBoxAmount, 0) AS OnBoxAmount, COALESCE(o.SaleAmount, 0) AS SaleAmount, COALESCE(o.CashAmount, 0) AS CashAmount,
       COALESCE(o.GetAmount, 0) AS GetAmount, COALESCE(o.OverAmount, 0) AS OverAmount
FROM QTOnOverOrder o
LEFT JOIN QTShop p ON p.ShopNo = o.ShopNo
LEFT JOIN QTCashier c ON c.CashierNo = o.CashierNo
WHERE o.OverFlag = 1
) q
WHERE %s
ORDER BY OverTime, OrderNo';

-- The columns after the new ones move up (through a far range, as the key holds them apart).
UPDATE XTSqlField SET SerialNo=SerialNo+100000 WHERE DataNo='SQLQryQTOverTotal' AND SerialNo>=10 AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SQLQryQTOverTotal' AND d.DataSql LIKE '%AS CardAmount%')
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTOverTotal' AND f.SqFieldName='CardAmount');
INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag,
    CClientName, ClientWidth, ClientVisibleFlag)
SELECT 'SQLQryQTOverTotal', 10, 'CardAmount', '储值卡', 80, 1, 1, 0, 0, 0, '储值卡', 80, 1 FROM XTSqlData
WHERE DataNo='SQLQryQTOverTotal' AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SQLQryQTOverTotal' AND d.DataSql LIKE '%AS CardAmount%')
    AND EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTOverTotal' AND f.SerialNo>=100000)
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTOverTotal' AND f.SqFieldName='CardAmount');
INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag,
    CClientName, ClientWidth, ClientVisibleFlag)
SELECT 'SQLQryQTOverTotal', 11, 'BankCardAmount', '银行卡', 80, 1, 1, 0, 0, 0, '银行卡', 80, 1 FROM XTSqlData
WHERE DataNo='SQLQryQTOverTotal' AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SQLQryQTOverTotal' AND d.DataSql LIKE '%AS BankCardAmount%')
    AND EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTOverTotal' AND f.SerialNo>=100000)
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTOverTotal' AND f.SqFieldName='BankCardAmount');
INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag,
    CClientName, ClientWidth, ClientVisibleFlag)
SELECT 'SQLQryQTOverTotal', 12, 'CashCardAmount', '现金券', 80, 1, 1, 0, 0, 0, '现金券', 80, 1 FROM XTSqlData
WHERE DataNo='SQLQryQTOverTotal' AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SQLQryQTOverTotal' AND d.DataSql LIKE '%AS CashCardAmount%')
    AND EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTOverTotal' AND f.SerialNo>=100000)
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTOverTotal' AND f.SqFieldName='CashCardAmount');
INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag,
    CClientName, ClientWidth, ClientVisibleFlag)
SELECT 'SQLQryQTOverTotal', 13, 'WXAmount', '微信支付', 80, 1, 1, 0, 0, 0, '微信支付', 80, 1 FROM XTSqlData
WHERE DataNo='SQLQryQTOverTotal' AND EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo='SQLQryQTOverTotal' AND d.DataSql LIKE '%AS WXAmount%')
    AND EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTOverTotal' AND f.SerialNo>=100000)
    AND NOT EXISTS (SELECT 1 FROM XTSqlField f WHERE f.DataNo='SQLQryQTOverTotal' AND f.SqFieldName='WXAmount');
UPDATE XTSqlField SET SerialNo=SerialNo-100000+4 WHERE DataNo='SQLQryQTOverTotal' AND SerialNo>=100000;
