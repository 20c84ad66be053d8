-- SMS broadcast: the gateway account and signature (first row), the broadcast documents and their
-- recipients. TypeNo "即时发送" or "定时发送"; HeadDay the days before a birthday; Memo the text.
-- SendType and ISSucess of a recipient are the gateway's delivery note and status.
CREATE TABLE SMSet (
    CmpName     VARCHAR(50),
    CmpPassword VARCHAR(100),
    Sign        VARCHAR(50)
);

CREATE TABLE SMOrder (
    OrderNo    VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate  {DATETIME},
    Operator   VARCHAR(50),
    TypeNo     VARCHAR(20),
    TimingDate {DATETIME},
    HeadDay    INTEGER DEFAULT 0,
    Memo       VARCHAR(1000),
    CheckFlag  SMALLINT DEFAULT 0,
    CheckMan   VARCHAR(50),
    CheckDate  {DATETIME}
);
CREATE INDEX IX_SMOrder_OrderDate ON SMOrder (OrderDate);

CREATE TABLE SMOrderMember (
    OrderNo    VARCHAR(20) NOT NULL,
    SerialNo   INTEGER NOT NULL,
    CardsCode  VARCHAR(50),
    HolderName VARCHAR(100),
    Telephone  VARCHAR(50),
    BirhtDate  {DATETIME},
    TimingDate {DATETIME},
    SendType   VARCHAR(200),
    ISSucess   INTEGER DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo)
);

-- The mobile client's display defaults (one row, read by the phone application): report and goods
-- query rows, and the chart's defaults as "1"/"0" (2D, by month, by quantity, as bars).
CREATE TABLE MB_SysSet (
    RptLines           INTEGER,
    AddGoodsCount      INTEGER,
    Chart3D            VARCHAR(1),
    ChartMonth         VARCHAR(1),
    ChartQuantityTotal VARCHAR(1),
    ChartBar           VARCHAR(1)
);
