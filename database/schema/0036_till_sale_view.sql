-- The open till sale lines with the codes of the rows they name; a code is NULL when its row no
-- longer exists (the retail data check lists such lines).
CREATE VIEW V_QTSaleDetail AS
    SELECT b.OrderNo, a.SerialNo, b.OrderDate, b.StoreNo, s.StoreCode, b.ShopNo, p.ShopCode, b.EmployeeNo, e.EmployeeCode,
           a.GoodsNo, g.GoodsCode, a.ColorNo, a.SizeNo, a.Quantity, a.Price, a.Amount
    FROM QTSaleOrderDetail a
    JOIN QTSaleOrder b ON b.OrderNo = a.OrderNo
    LEFT JOIN JBStore s ON s.StoreNo = b.StoreNo
    LEFT JOIN QTShop p ON p.ShopNo = b.ShopNo
    LEFT JOIN JBEmployee e ON e.EmployeeNo = b.EmployeeNo
    LEFT JOIN JBGoods g ON g.GoodsNo = a.GoodsNo
    WHERE COALESCE(b.TotalFlag, 0) = 0;
