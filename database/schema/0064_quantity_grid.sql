-- Stored quantity sums are mended by this version's data step (putQuantitiesOnGrid): stock, its
-- cells and the fulfilled, returned, taken and produced quantities put on the quantity grid, and
-- approved orders and returns fulfilled to the grid closed. The stock cells report lists a cell held
-- at the quantity precision; a set still holding its text as shipped before takes the new one, a
-- text an operator changed stays theirs.

UPDATE XTSqlData SET DataSql=
'SELECT * FROM (
SELECT a.StoreNo, c.StoreName, a.GoodsNo, b.GoodsCode, b.GoodsName, b.BaseUnit, d.ColorName, e.SizeName, a.Quantity,
       COALESCE(s.CostPrice, b.CostPrice, 0) AS CostPrice, a.Quantity * COALESCE(s.CostPrice, b.CostPrice, 0) AS Amount
FROM CKCurrStoreCS a
LEFT JOIN CKCurrStore s ON s.GoodsNo = a.GoodsNo AND s.StoreNo = a.StoreNo
LEFT JOIN JBGoods b ON b.GoodsNo = a.GoodsNo
LEFT JOIN JBStore c ON c.StoreNo = a.StoreNo
LEFT JOIN JBColor d ON d.ColorNo = a.ColorNo
LEFT JOIN JBSize e ON e.SizeNo = a.SizeNo
WHERE ABS(a.Quantity) > 0.00005
) q
WHERE %s
ORDER BY GoodsCode, StoreName, ColorName, SizeName'
WHERE DataNo='SQLQryCKCurrStoreZPCS' AND DataSql=
'SELECT * FROM (
SELECT a.StoreNo, c.StoreName, a.GoodsNo, b.GoodsCode, b.GoodsName, b.BaseUnit, d.ColorName, e.SizeName, a.Quantity,
       COALESCE(s.CostPrice, b.CostPrice, 0) AS CostPrice, a.Quantity * COALESCE(s.CostPrice, b.CostPrice, 0) AS Amount
FROM CKCurrStoreCS a
LEFT JOIN CKCurrStore s ON s.GoodsNo = a.GoodsNo AND s.StoreNo = a.StoreNo
LEFT JOIN JBGoods b ON b.GoodsNo = a.GoodsNo
LEFT JOIN JBStore c ON c.StoreNo = a.StoreNo
LEFT JOIN JBColor d ON d.ColorNo = a.ColorNo
LEFT JOIN JBSize e ON e.SizeNo = a.SizeNo
WHERE a.Quantity <> 0
) q
WHERE %s
ORDER BY GoodsCode, StoreName, ColorName, SizeName';
