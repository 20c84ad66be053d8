-- The till-sales reports name each payment kind as the till does (现金, 储值卡, 银行卡, 现金券,
-- 微信支付) and show every kind, so that their payment columns add up to what the sales took in:
-- the stored-value card's column was captioned 会员卡, the vouchers' 储值卡, and some reports lacked
-- the card's, the WeChat pay's or every kind but cash. Their columns come with the upgrade's system
-- data; a set still holding a text as shipped before takes the new one, a text an operator changed
-- stays theirs.

UPDATE XTSqlData SET DataSql=
'SELECT CashierCode, CashierName, SUM(CashAmount) AS CashAmount, SUM(CardAmount) AS CardAmount, SUM(BankCardAmount) AS BankCardAmount, SUM(CashCardAmount) AS CashCardAmount, SUM(WXAmount) AS WXAmount, SUM(RealAmount) AS RealAmount, SUM(AdjustAmount) AS AdjustAmount, SUM(Amount) AS Amount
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
ORDER BY COALESCE(CashierCode, '''')'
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

UPDATE XTSqlData SET DataSql=
'SELECT ShopCode, ShopName, SUM(CashAmount) AS CashAmount, SUM(CardAmount) AS CardAmount, SUM(BankCardAmount) AS BankCardAmount, SUM(CashCardAmount) AS CashCardAmount, SUM(WXAmount) AS WXAmount, SUM(RealAmount) AS RealAmount, SUM(AdjustAmount) AS AdjustAmount, SUM(Amount) AS Amount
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
ORDER BY COALESCE(ShopCode, '''')'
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

UPDATE XTSqlData SET DataSql=
'SELECT CardsCode, HolderName, SUM(CardAmount) AS CardAmount, SUM(CashAmount) AS CashAmount, SUM(BankCardAmount) AS BankCardAmount, SUM(CashCardAmount) AS CashCardAmount, SUM(WXAmount) AS WXAmount, SUM(RealAmount) AS RealAmount, SUM(AdjustAmount) AS AdjustAmount, SUM(Amount) AS Amount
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
ORDER BY COALESCE(CardsCode, '''')'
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

UPDATE XTSqlData SET DataSql=
'SELECT * FROM (
SELECT o.OrderNo, p.ShopCode, p.ShopNAme AS ShopName, c.CashierCode, c.CashierName, o.OnTime, o.OverTime,
       COALESCE(o.OnBoxAmount, 0) AS OnBoxAmount, COALESCE(o.SaleAmount, 0) AS SaleAmount, COALESCE(o.CashAmount, 0) AS CashAmount,
       COALESCE(o.CardAmount, 0) AS CardAmount, COALESCE(o.BankCardAmount, 0) AS BankCardAmount, COALESCE(o.Card1Amount, 0) AS CashCardAmount,
       COALESCE(o.WXAmount, 0) AS WXAmount, COALESCE(o.GetAmount, 0) AS GetAmount, COALESCE(o.OverAmount, 0) AS OverAmount
FROM QTOnOverOrder o
LEFT JOIN QTShop p ON p.ShopNo = o.ShopNo
LEFT JOIN QTCashier c ON c.CashierNo = o.CashierNo
WHERE o.OverFlag = 1
) q
WHERE %s
ORDER BY OverTime, OrderNo'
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

-- Their default print templates, made from the old columns, go: the upgrade brings the release's
-- own, and a default template is the program's (an operator designs a copy of it, never it).
DELETE FROM XTReport WHERE IsDefault=1 AND ModuleNo IN ('frmQryQTXSCashierDetail', 'frmQryQTXSCashierTotal', 'frmQryShopSaleT',
    'frmQryQTCardTotal', 'frmQryQTOverTotal');
