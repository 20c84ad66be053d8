-- Merchant settings of the QR payments the tills take through the payment middle service, one
-- row per kind (WTType 0 WeChat Pay, 1 Alipay); maintained by the back office.
CREATE TABLE WXPaySet (
    WTType     SMALLINT DEFAULT 0,
    WXUrl      VARCHAR(300),
    AppID      VARCHAR(100),
    MachID     VARCHAR(100),
    PartnerKey VARCHAR(100),
    barW       VARCHAR(10),
    barH       VARCHAR(10)
);

-- The tills known to the account set. A till draws its number here the first time it runs
-- connected and puts it into the prefixes of its own sale and shift numbers, so two tills of one
-- shop never make the same number. A number is never handed out twice.
CREATE TABLE QTPos (
    PosNo    INTEGER NOT NULL PRIMARY KEY,
    ShopNo   VARCHAR(20),
    HostName VARCHAR(100),
    RegDate  {DATETIME}
);

-- 1: the sale's stock was posted when it was saved (the till's "零售直接减库存"); the retail day
-- close then books its money and leaves its stock alone.
ALTER TABLE QTSaleOrder ADD COLUMN StockFlag SMALLINT DEFAULT 0;

-- Points added to (or taken from) a card at a till, one row per adjustment: EndPoint the points
-- before, Point the change.
CREATE TABLE QTAddCardPoint (
    AddCardNo VARCHAR(20) NOT NULL PRIMARY KEY,
    CardsCode VARCHAR(50),
    AddDate   {DATETIME},
    Operator  VARCHAR(50),
    EndPoint  {DOUBLE} DEFAULT 0,
    Point     {DOUBLE} DEFAULT 0
);
CREATE INDEX IX_QTAddCardPoint_CardsCode ON QTAddCardPoint (CardsCode);
