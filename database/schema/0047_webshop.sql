-- The web-shop link: the settings row of the account set, and the shop's orders and deliveries
-- taken over by the download. B2COrderId / B2CDeliveryid are the shop's identifiers, the marks
-- of the next download. The work tables of the download are temporary tables of the connection.
CREATE TABLE B2CSysSet (
    UseTwo            SMALLINT DEFAULT 0,
    B2CAccountNo      VARCHAR(50),
    B2CAccountPSW     VARCHAR(100),
    B2CDBName         VARCHAR(64),
    StoreNo           VARCHAR(20),
    SynB2CModify      SMALLINT DEFAULT 0,
    SynB2CGoodsToSoft SMALLINT DEFAULT 0,
    GoodsSynType      SMALLINT DEFAULT 0,
    GoodsAutoSynTime  INTEGER DEFAULT 5,
    OrderSynType      SMALLINT DEFAULT 0,
    OrderAutoSynTime  INTEGER DEFAULT 5
);

CREATE TABLE B2COrder (
    OrderNo        VARCHAR(30) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    ClientNo       VARCHAR(20),
    StoreNo        VARCHAR(20),
    B2COrderId     INTEGER,
    OrderStatus    VARCHAR(50),
    Consignee      VARCHAR(100),
    Address        VARCHAR(250),
    Tel            VARCHAR(60),
    Mobile         VARCHAR(60),
    ShippingFee    {DOUBLE} DEFAULT 0,
    MoneyPaid      {DOUBLE} DEFAULT 0,
    Pay_time       {DATETIME},
    Shipping_time  {DATETIME},
    Amount         {DOUBLE} DEFAULT 0,
    SaleAmount     {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    Operator       VARCHAR(50),
    RecordCount    INTEGER DEFAULT 0,
    Memo           VARCHAR(200),
    CheckFlag      SMALLINT DEFAULT 0,
    CheckMan       VARCHAR(50),
    CheckDate      {DATETIME},
    RedFlag        SMALLINT DEFAULT 0,
    RedMan         VARCHAR(50),
    RedDate        {DATETIME},
    HasRed         SMALLINT DEFAULT 0,
    FinishFlag     SMALLINT DEFAULT 0,
    StopFlag       SMALLINT DEFAULT 0
);
CREATE UNIQUE INDEX IX_B2COrder_B2COrderId ON B2COrder (B2COrderId);
CREATE INDEX IX_B2COrder_OrderDate ON B2COrder (OrderDate);

CREATE TABLE B2COrderDetail (
    OrderNo        VARCHAR(30) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    StoreNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    OrigPrice      {DOUBLE} DEFAULT 0,
    Discount       {DOUBLE} DEFAULT 100,
    Price          {DOUBLE} DEFAULT 0,
    SaleAmount     {DOUBLE} DEFAULT 0,
    TaxRate        {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);

CREATE TABLE B2COrderDetailCS (
    OrderNo        VARCHAR(30) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

CREATE TABLE B2CCKXSCheck (
    OrderNo        VARCHAR(30) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    ClientNo       VARCHAR(20),
    StoreNo        VARCHAR(20),
    B2CDeliveryid  INTEGER,
    B2COrdeNo      VARCHAR(30),
    Consignee      VARCHAR(100),
    Address        VARCHAR(250),
    Tel            VARCHAR(60),
    Mobile         VARCHAR(60),
    InvoiceNo      VARCHAR(60),
    ShippingName   VARCHAR(100),
    ShippingFee    {DOUBLE} DEFAULT 0,
    Shipping_time  {DATETIME},
    Amount         {DOUBLE} DEFAULT 0,
    SaleAmount     {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    Operator       VARCHAR(50),
    RecordCount    INTEGER DEFAULT 0,
    Memo           VARCHAR(200),
    CheckFlag      SMALLINT DEFAULT 0,
    CheckMan       VARCHAR(50),
    CheckDate      {DATETIME},
    RedFlag        SMALLINT DEFAULT 0,
    RedMan         VARCHAR(50),
    RedDate        {DATETIME},
    HasRed         SMALLINT DEFAULT 0,
    StopFlag       SMALLINT DEFAULT 0
);
CREATE UNIQUE INDEX IX_B2CCKXSCheck_B2CDeliveryid ON B2CCKXSCheck (B2CDeliveryid);
CREATE INDEX IX_B2CCKXSCheck_OrderDate ON B2CCKXSCheck (OrderDate);

CREATE TABLE B2CCKXSCheckDetail (
    OrderNo        VARCHAR(30) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    StoreNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    Price          {DOUBLE} DEFAULT 0,
    SaleAmount     {DOUBLE} DEFAULT 0,
    TaxRate        {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);

CREATE TABLE B2CCKXSCheckDetailCS (
    OrderNo        VARCHAR(30) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

CREATE INDEX IX_JBClient_B2CUserId ON JBClient (B2CUserId);
CREATE INDEX IX_JBGoods_B2CGoodsId ON JBGoods (B2CGoodsId);
