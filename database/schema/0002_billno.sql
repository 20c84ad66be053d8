-- Document counters, one row per document kind. BillName is by convention the document's main
-- table. OrderNo counts sequential numbers (the last one handed out); BillLine counts the lines of
-- daily numbers on BillDate. BillCount is reset with the others at the year-end carry-forward.
CREATE TABLE JBBill (
    BillName  VARCHAR(50) NOT NULL PRIMARY KEY,
    PreNo     VARCHAR(10) DEFAULT '',
    OrderNo   INTEGER DEFAULT 0,
    BillLine  INTEGER DEFAULT 0,
    BillDate  {DATETIME},
    BillCount INTEGER DEFAULT 0
);
