-- Stock limits (库存上下限设置): the shop keeps three to eight of every colour and size of the round-neck
-- T-shirt, and the main store no more than fifteen canvas bags. The shop's T-shirts run short and
-- the bags pile up, so both stock alarms have something to say.
INSERT INTO JBWarnQty (GoodsNo, StoreNo, ColorNo, SizeNo, MinStorage, MaxStorage)
SELECT g.GoodsNo, '1001000002', c.ColorNo, s.SizeNo, 3, 8
FROM JBGoods g
JOIN JBCGroupDetail c ON c.CGroupNo = g.CGroupNo
JOIN JBSGroupDetail s ON s.SGroupNo = g.SGroupNo
WHERE g.GoodsNo = '1001000001';
INSERT INTO JBWarnQty (GoodsNo, StoreNo, ColorNo, SizeNo, MinStorage, MaxStorage)
SELECT GoodsNo, StoreNo, ColorNo, SizeNo, 0, 15 FROM CKCurrStoreCS WHERE GoodsNo = '1001000025' AND StoreNo = '1001000001';
