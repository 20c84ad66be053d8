-- One row as soon as the account set holds business data whose keys were generated with the
-- organisation flag; from then on the flag may no longer change. Sequential document numbers
-- (JBBill.OrderNo) are the first such keys; a migration that adds base data or documents with
-- generated keys replaces this view with one that also looks at its tables.
CREATE VIEW V_CheckUsedFlag AS
    SELECT BillName AS UsedTable FROM JBBill WHERE OrderNo > 0;
