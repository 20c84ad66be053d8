-- The sales totals read every approved delivery line with its goods: the lines' amounts and the
-- goods' names are served from these indexes, without reading the rows behind them.
CREATE INDEX IX_CKXSCheckDetail_Totals ON CKXSCheckDetail (OrderNo, GoodsNo, Quantity, SaleAmount, TaxAmount, Amount, CKAmount);
CREATE INDEX IX_JBGoods_Names ON JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo);
