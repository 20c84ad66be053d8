-- Stocktaking looks a goods up within one count: the summary of a whole-store count matches the
-- counted goods to its lines, and a full method-one count looks for the goods its sheet lacks.
-- Every count names every goods of its store, so an index on the goods alone grows with each
-- count taken.
CREATE INDEX IX_CKWholeCheckDetail_OrderGoods ON CKWholeCheckDetail (OrderNo, GoodsNo);
CREATE INDEX IX_CKCheckDetail_OrderGoods ON CKCheckDetail (OrderNo, GoodsNo);
CREATE INDEX IX_CKSaveCheckDetail_OrderGoods ON CKSaveCheckDetail (OrderNo, GoodsNo);
