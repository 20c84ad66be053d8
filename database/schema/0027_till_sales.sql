-- Sales of the tills, saved when connected or uploaded from a till's offline file, and the
-- tills' closed shifts. A sale's OrderNo is made by the till that rang it up (shop code, day,
-- serial), so an upload matches a sale already here by it and never writes it twice.
-- TotalFlag 1: counted by the retail day close.
CREATE TABLE QTSaleOrder (
    OrderNo        VARCHAR(30) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    StoreNo        VARCHAR(20),
    ShopNo         VARCHAR(20),
    CashierNo      VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    OnOverOrderNo  VARCHAR(30),
    Discount       {DOUBLE} DEFAULT 100,
    Amount         {DOUBLE} DEFAULT 0,
    RealAmount     {DOUBLE} DEFAULT 0,
    CardCode       VARCHAR(50),
    CashAmount     {DOUBLE} DEFAULT 0,
    CardAmount     {DOUBLE} DEFAULT 0,
    BankCardAmount {DOUBLE} DEFAULT 0,
    Card1Amount    {DOUBLE} DEFAULT 0,
    WXAmount       {DOUBLE} DEFAULT 0,
    CardNo1        VARCHAR(50),
    AdjustAmount   {DOUBLE} DEFAULT 0,
    BackAmount     {DOUBLE} DEFAULT 0,
    TotalFlag      SMALLINT DEFAULT 0
);
CREATE INDEX IX_QTSaleOrder_OrderDate ON QTSaleOrder (OrderDate);
CREATE INDEX IX_QTSaleOrder_CardCode ON QTSaleOrder (CardCode);

CREATE TABLE QTSaleOrderDetail (
    OrderNo   VARCHAR(30) NOT NULL,
    SerialNo  INTEGER NOT NULL,
    GoodsNo   VARCHAR(20),
    ColorNo   VARCHAR(20),
    SizeNo    VARCHAR(20),
    Quantity  {DOUBLE} DEFAULT 0,
    OrigPrice {DOUBLE} DEFAULT 0,
    CKPrice   {DOUBLE} DEFAULT 0,
    Price     {DOUBLE} DEFAULT 0,
    CXORderNo VARCHAR(30),
    CXFlag    INTEGER DEFAULT -1,
    CXQty     INTEGER DEFAULT 0,
    GiftQty   INTEGER DEFAULT 0,
    AddMoney  {DOUBLE} DEFAULT 0,
    Discount  {DOUBLE} DEFAULT 100,
    PriceFlag INTEGER DEFAULT 0,
    Memo      VARCHAR(200),
    Amount    {DOUBLE} DEFAULT 0,
    CKAmount  {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_QTSaleOrderDetail_GoodsNo ON QTSaleOrderDetail (GoodsNo);

-- OverFlag 1: closed (only closed shifts are uploaded).
CREATE TABLE QTOnOverOrder (
    OrderNo        VARCHAR(30) NOT NULL PRIMARY KEY,
    ShopNo         VARCHAR(20),
    CashierNo      VARCHAR(20),
    OnTime         {DATETIME},
    OnBoxAmount    {DOUBLE} DEFAULT 0,
    SaleAmount     {DOUBLE} DEFAULT 0,
    GetAmount      {DOUBLE} DEFAULT 0,
    CashAmount     {DOUBLE} DEFAULT 0,
    CardAmount     {DOUBLE} DEFAULT 0,
    BankCardAmount {DOUBLE} DEFAULT 0,
    Card1Amount    {DOUBLE} DEFAULT 0,
    WXAmount       {DOUBLE} DEFAULT 0,
    OverAmount     {DOUBLE} DEFAULT 0,
    OverFlag       INTEGER DEFAULT 0,
    OverTime       {DATETIME},
    UploadFlag     SMALLINT DEFAULT 0
);

-- Top-ups of stored-value cards made at the tills: EndAmount the value before, Amount credited
-- (InAmount paid + GiveAmount bonus).
CREATE TABLE QTAddCardAmount (
    AddCardNo  VARCHAR(20) NOT NULL PRIMARY KEY,
    CardsCode  VARCHAR(50),
    EndAmount  {DOUBLE} DEFAULT 0,
    InAmount   {DOUBLE} DEFAULT 0,
    GiveAmount {DOUBLE} DEFAULT 0,
    Amount     {DOUBLE} DEFAULT 0,
    AddDate    {DATETIME},
    Operator   VARCHAR(50)
);
CREATE INDEX IX_QTAddCardAmount_CardsCode ON QTAddCardAmount (CardsCode);
