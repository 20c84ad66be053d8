-- The cost-price adjustment: per goods its cost before (CKOPrice) and after (CkNPrice), the change
-- per unit (Price), the stock over all stores when entered (Quantity) and the change in stock value
-- (Amount).
CREATE TABLE CKAdjustPc (
    OrderNo      VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate    {DATETIME},
    Operator     VARCHAR(50),
    DepartmentNo VARCHAR(20),
    EmployeeNo   VARCHAR(20),
    Amount       {DOUBLE} DEFAULT 0,
    Memo         VARCHAR(200),
    CheckFlag    SMALLINT DEFAULT 0,
    CheckMan     VARCHAR(50),
    CheckDate    {DATETIME},
    RedFlag      SMALLINT DEFAULT 0,
    HasRed       SMALLINT DEFAULT 0,
    StopFlag     SMALLINT DEFAULT 0
);

CREATE TABLE CKAdjustPcDetail (
    OrderNo  VARCHAR(20) NOT NULL,
    SerialNo INTEGER NOT NULL,
    GoodsNo  VARCHAR(20),
    CKOPrice {DOUBLE} DEFAULT 0,
    CkNPrice {DOUBLE} DEFAULT 0,
    Price    {DOUBLE} DEFAULT 0,
    Quantity {DOUBLE} DEFAULT 0,
    Amount   {DOUBLE} DEFAULT 0,
    Memo     VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CKAdjustPcDetail_GoodsNo ON CKAdjustPcDetail (GoodsNo);
