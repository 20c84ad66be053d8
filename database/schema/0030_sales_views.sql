-- The sales views of the colour x size and per-store reports.

-- Approved warehouse sales lines; a return-in counts negative.
CREATE VIEW v_CKXSDetail AS
    SELECT a.OrderNo, a.OrderDate, a.ClientNo, e.ClientName, a.StoreNo, s.StoreCode, s.StoreName, d.GoodsNo, g.GoodsCode,
           g.GoodsName, g.BaseUnit, t.AutoCode AS GoodsTypeAutoCode,
           CASE WHEN a.InOutTypeNo=2 THEN -d.Quantity ELSE d.Quantity END AS Quantity,
           CASE WHEN a.InOutTypeNo=2 THEN -d.Amount ELSE d.Amount END AS Amount
    FROM CKXSCheck a
    JOIN CKXSCheckDetail d ON d.OrderNo = a.OrderNo
    LEFT JOIN JBGoods g ON g.GoodsNo = d.GoodsNo
    LEFT JOIN JBGoodsType t ON t.GoodsTypeNo = g.GoodsTypeNo
    LEFT JOIN JBStore s ON s.StoreNo = a.StoreNo
    LEFT JOIN JBClient e ON e.ClientNo = a.ClientNo
    WHERE COALESCE(a.CheckFlag,0) = 1;

-- The same per colour and size; a cell's amount is its share of the line at the line's price.
CREATE VIEW v_CKXSDetailCS AS
    SELECT a.OrderNo, a.OrderDate, a.ClientNo, e.ClientName, a.StoreNo, s.StoreName, d.GoodsNo, g.GoodsCode, g.GoodsName,
           g.BaseUnit, t.AutoCode AS GoodsTypeAutoCode, c.ColorNo, k.ColorName, c.SizeNo, z.SizeName,
           CASE WHEN a.InOutTypeNo=2 THEN -c.Quantity ELSE c.Quantity END AS Quantity,
           CASE WHEN a.InOutTypeNo=2 THEN -c.Quantity ELSE c.Quantity END * COALESCE(d.Price,0) AS Amount
    FROM CKXSCheck a
    JOIN CKXSCheckDetail d ON d.OrderNo = a.OrderNo
    JOIN CKXSCheckDetailCS c ON c.OrderNo = d.OrderNo AND c.SerialNo = d.SerialNo
    LEFT JOIN JBGoods g ON g.GoodsNo = d.GoodsNo
    LEFT JOIN JBGoodsType t ON t.GoodsTypeNo = g.GoodsTypeNo
    LEFT JOIN JBColor k ON k.ColorNo = c.ColorNo
    LEFT JOIN JBSize z ON z.SizeNo = c.SizeNo
    LEFT JOIN JBStore s ON s.StoreNo = a.StoreNo
    LEFT JOIN JBClient e ON e.ClientNo = a.ClientNo
    WHERE COALESCE(a.CheckFlag,0) = 1;

-- Approved sales order lines per colour and size.
CREATE VIEW v_CKXSOrderDetailCS AS
    SELECT a.OrderNo, a.OrderDate, a.ClientNo, e.ClientName, a.StoreNo, s.StoreName, d.GoodsNo, g.GoodsCode, g.GoodsName,
           g.BaseUnit, t.AutoCode AS GoodsTypeAutoCode, c.ColorNo, k.ColorName, c.SizeNo, z.SizeName, c.Quantity,
           c.Quantity * COALESCE(d.Price,0) AS Amount
    FROM XSOrder a
    JOIN XSOrderDetail d ON d.OrderNo = a.OrderNo
    JOIN XSOrderDetailCS c ON c.OrderNo = d.OrderNo AND c.SerialNo = d.SerialNo
    LEFT JOIN JBGoods g ON g.GoodsNo = d.GoodsNo
    LEFT JOIN JBGoodsType t ON t.GoodsTypeNo = g.GoodsTypeNo
    LEFT JOIN JBColor k ON k.ColorNo = c.ColorNo
    LEFT JOIN JBSize z ON z.SizeNo = c.SizeNo
    LEFT JOIN JBStore s ON s.StoreNo = a.StoreNo
    LEFT JOIN JBClient e ON e.ClientNo = a.ClientNo
    WHERE COALESCE(a.CheckFlag,0) = 1;
