-- Room on each page of the tables that approvals update row by row (stock, cost, fulfilled
-- quantities), so the new row version of an update fits on its page and no index is touched
-- (none of the columns the postings change is indexed). Pages written from now on keep the room;
-- a table rewrite (VACUUM FULL) extends it to the rows already stored.
ALTER TABLE CKCurrStore SET (fillfactor = 70);
ALTER TABLE CKCurrStoreCS SET (fillfactor = 70);
ALTER TABLE JBGoods SET (fillfactor = 80);
ALTER TABLE JHOrderDetail SET (fillfactor = 80);
ALTER TABLE JHOrderDetailCS SET (fillfactor = 80);
ALTER TABLE XSOrderDetail SET (fillfactor = 80);
ALTER TABLE XSOrderDetailCS SET (fillfactor = 80);
