-- The purchase-order total sums each order's lines: an index on the lines' order number that also
-- carries the summed quantities, so that the sums are read from the index alone.
CREATE INDEX IX_JHOrderDetail_Sums ON JHOrderDetail (OrderNo, Quantity, InStoreQty);
-- The server's planner counts the lines per order from a sample of the lines. With its default
-- sample of 2,000,000 lines of 10 per order it took an order for 17 lines, priced reading a month's
-- orders' lines by order above reading every line, and read the whole table for the month's
-- detail report. A larger sample of the order number gives the planner the lines per order.
ALTER TABLE JHOrderDetail ALTER COLUMN OrderNo SET STATISTICS 1000;
