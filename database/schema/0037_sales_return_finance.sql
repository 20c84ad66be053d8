-- A sales return names the sales order it was taken from, with the order's discount and tax
-- rate, and carries the cost of its lines.
ALTER TABLE XSReOrder ADD COLUMN ReturnOrderNo VARCHAR(20);
ALTER TABLE XSReOrder ADD COLUMN Discount {DOUBLE} DEFAULT 100;
ALTER TABLE XSReOrder ADD COLUMN TaxRate {DOUBLE} DEFAULT 0;
ALTER TABLE XSReOrder ADD COLUMN CKAmount {DOUBLE} DEFAULT 0;
CREATE INDEX IX_XSReOrder_ReturnOrderNo ON XSReOrder (ReturnOrderNo);

-- Finance documents: money on the settlement accounts (JBAccountDetail) without stock or
-- partners. The other expense spends on expense items, the other income receives for income
-- items, the bank document moves money from one account to another line by line.
CREATE TABLE CWExpense (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RePayType      VARCHAR(20),
    Amount         {DOUBLE} DEFAULT 0,
    RecordCount    INTEGER DEFAULT 0,
    Memo           VARCHAR(200),
    CheckFlag      SMALLINT DEFAULT 0,
    CheckMan       VARCHAR(50),
    CheckDate      {DATETIME},
    RedFlag        SMALLINT DEFAULT 0,
    RedMan         VARCHAR(50),
    RedDate        {DATETIME},
    HasRed         SMALLINT DEFAULT 0
);
CREATE INDEX IX_CWExpense_OrderDate ON CWExpense (OrderDate);
CREATE TABLE CWExpenseDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ExpenseNo      VARCHAR(20),
    Amount         {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CWExpenseDetail_ExpenseNo ON CWExpenseDetail (ExpenseNo);

CREATE TABLE CWInCome (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RePayType      VARCHAR(20),
    Amount         {DOUBLE} DEFAULT 0,
    RecordCount    INTEGER DEFAULT 0,
    Memo           VARCHAR(200),
    CheckFlag      SMALLINT DEFAULT 0,
    CheckMan       VARCHAR(50),
    CheckDate      {DATETIME},
    RedFlag        SMALLINT DEFAULT 0,
    RedMan         VARCHAR(50),
    RedDate        {DATETIME},
    HasRed         SMALLINT DEFAULT 0
);
CREATE INDEX IX_CWInCome_OrderDate ON CWInCome (OrderDate);
CREATE TABLE CWInComeDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ExpenseNo      VARCHAR(20),
    Amount         {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CWInComeDetail_ExpenseNo ON CWInComeDetail (ExpenseNo);

CREATE TABLE CWBank (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    Amount         {DOUBLE} DEFAULT 0,
    RecordCount    INTEGER DEFAULT 0,
    Memo           VARCHAR(200),
    CheckFlag      SMALLINT DEFAULT 0,
    CheckMan       VARCHAR(50),
    CheckDate      {DATETIME},
    RedFlag        SMALLINT DEFAULT 0,
    RedMan         VARCHAR(50),
    RedDate        {DATETIME},
    HasRed         SMALLINT DEFAULT 0
);
CREATE INDEX IX_CWBank_OrderDate ON CWBank (OrderDate);
CREATE TABLE CWBankDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    OutRePayType   VARCHAR(20),
    InRePayType    VARCHAR(20),
    Amount         {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CWBankDetail_OutRePayType ON CWBankDetail (OutRePayType);
CREATE INDEX IX_CWBankDetail_InRePayType ON CWBankDetail (InRePayType);

-- Approved warehouse purchase lines per colour and size; a return-out counts negative. A cell's
-- amount is its share of the line at the line's price.
CREATE VIEW v_CKJHDetailCS AS
    SELECT a.OrderNo, a.OrderDate, a.SupplierNo, e.SupplierName, a.StoreNo, s.StoreName, d.GoodsNo, g.GoodsCode, g.GoodsName,
           g.BaseUnit, t.AutoCode AS GoodsTypeAutoCode, c.ColorNo, k.ColorName, c.SizeNo, z.SizeName,
           CASE WHEN a.InOutTypeNo=2 THEN -c.Quantity ELSE c.Quantity END AS Quantity,
           CASE WHEN a.InOutTypeNo=2 THEN -c.Quantity ELSE c.Quantity END * COALESCE(d.Price,0) AS Amount
    FROM CKJHCheck a
    JOIN CKJHCheckDetail d ON d.OrderNo = a.OrderNo
    JOIN CKJHCheckDetailCS c ON c.OrderNo = d.OrderNo AND c.SerialNo = d.SerialNo
    LEFT JOIN JBGoods g ON g.GoodsNo = d.GoodsNo
    LEFT JOIN JBGoodsType t ON t.GoodsTypeNo = g.GoodsTypeNo
    LEFT JOIN JBColor k ON k.ColorNo = c.ColorNo
    LEFT JOIN JBSize z ON z.SizeNo = c.SizeNo
    LEFT JOIN JBStore s ON s.StoreNo = a.StoreNo
    LEFT JOIN JBSupplier e ON e.SupplierNo = a.SupplierNo
    WHERE COALESCE(a.CheckFlag,0) = 1;
