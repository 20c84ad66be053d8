-- The purchase-order total sums each order's lines: an index on the lines' order number that also
-- carries the summed quantities, so that the sums are read from the index alone.
CREATE INDEX IX_JHOrderDetail_Sums ON JHOrderDetail (OrderNo, Quantity, InStoreQty);
