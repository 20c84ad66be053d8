-- The retail day close marks the till sales it takes in Memo ('1' while it runs), so that a sale
-- uploaded during a close waits for the next one; a till sale's header gets the note column the
-- close needs. Index on the open flag: the close and the tills' queries look for open sales.
ALTER TABLE QTSaleOrder ADD COLUMN Memo VARCHAR(200);
CREATE INDEX IX_QTSaleOrder_TotalFlag ON QTSaleOrder (TotalFlag);
