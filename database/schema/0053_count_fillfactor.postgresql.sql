-- Room on each page of a whole-store count's lines and cells: its summary, its approval and its
-- un-approval each rewrite every row (counted, difference, taken back), and with room beside it
-- the new row version is written without touching the indexes (none of those columns is indexed).
ALTER TABLE CKWholeCheckDetail SET (fillfactor = 50);
ALTER TABLE CKWholeCheckDetailCS SET (fillfactor = 50);
