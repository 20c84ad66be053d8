-- The till's local database: copies of the account database's base tables (same names and
-- columns, fewer indexes), the tables the till writes while offline, its number sequences and the
-- download work tables. Keys are text, as on the server.

CREATE TABLE XTUpgrade (
    UpgradeID    INTEGER NOT NULL PRIMARY KEY,
    CurrVersion  {DOUBLE} NOT NULL,
    UpgradeDate  {DATETIME},
    TableSQL     TEXT,
    ProceViewSQL TEXT,
    Description  TEXT
);

-- ---- copies of the account database (downloaded)
CREATE TABLE JBStore (
    StoreNo    VARCHAR(20) NOT NULL PRIMARY KEY,
    StoreCode  VARCHAR(20),
    StoreName  VARCHAR(100),
    Place      VARCHAR(200),
    LAndHeight VARCHAR(50),
    EmployeeNo VARCHAR(20),
    PriceLevel SMALLINT DEFAULT 0,
    Memo       VARCHAR(500),
    StopFlag   SMALLINT DEFAULT 0,
    MrpFlag    SMALLINT DEFAULT 0,
    DownLogNo  INTEGER DEFAULT 0
);

CREATE TABLE JBEmployee (
    EmployeeNo     VARCHAR(20) NOT NULL PRIMARY KEY,
    EmployeeCode   VARCHAR(20),
    EmployeeName   VARCHAR(50),
    DepartmentNo   VARCHAR(20),
    Sex            VARCHAR(4),
    Duty           VARCHAR(50),
    MobilePhone    VARCHAR(50),
    Memo           VARCHAR(500),
    CountermanFlag SMALLINT DEFAULT 0,
    QTEmployeeFlag SMALLINT DEFAULT 0,
    ShopNo         VARCHAR(20),
    ShopTemNo      VARCHAR(20),
    StopFlag       SMALLINT DEFAULT 0,
    DownLogNo      INTEGER DEFAULT 0
);
CREATE INDEX IX_JBEmployee_EmployeeCode ON JBEmployee (EmployeeCode);

CREATE TABLE JBGoodsType (
    GoodsTypeNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    GoodsTypeCode VARCHAR(20),
    GoodsTypeName VARCHAR(50),
    ParentNo      VARCHAR(20) DEFAULT '0',
    AutoCode      VARCHAR(200),
    Memo          VARCHAR(200),
    DownLogNo     INTEGER DEFAULT 0
);

CREATE TABLE JBGoods (
    GoodsNo       VARCHAR(20) NOT NULL PRIMARY KEY,
    GoodsCode     VARCHAR(50) NOT NULL,
    GoodsName     VARCHAR(100),
    GoodsTypeNo   VARCHAR(20),
    BrandNo       VARCHAR(20),
    BarCode       VARCHAR(50),
    Clolor        VARCHAR(50),
    Model         VARCHAR(50),
    BaseUnit      VARCHAR(20),
    SmallUnit     VARCHAR(20),
    SmallUnitQty  {DOUBLE},
    BigUnit       VARCHAR(20),
    BigUnitQty    {DOUBLE},
    Memo          VARCHAR(200),
    CSOptions     SMALLINT DEFAULT 0,
    CGroupNo      VARCHAR(20) DEFAULT '001',
    SGroupNo      VARCHAR(20) DEFAULT '001',
    BarcodeType   SMALLINT DEFAULT 1,
    BRefPrice     {DOUBLE} DEFAULT 0,
    SRefPrice     {DOUBLE} DEFAULT 0,
    MinSPrice     {DOUBLE} DEFAULT 0,
    SPriceLevel1  {DOUBLE} DEFAULT 0,
    SPriceLevel2  {DOUBLE} DEFAULT 0,
    SPriceLevel3  {DOUBLE} DEFAULT 0,
    SPriceLevel4  {DOUBLE} DEFAULT 0,
    CostPrice     {DOUBLE} DEFAULT 0,
    MemberPrice   {DOUBLE} DEFAULT 0,
    Season        VARCHAR(10),
    YearBy        VARCHAR(10),
    PinyinCode    VARCHAR(255),
    StopFlag      SMALLINT DEFAULT 0,
    DiscountFlag  SMALLINT DEFAULT 0,
    IsGift        SMALLINT DEFAULT 0,
    SysFlag       SMALLINT DEFAULT 0,
    SalesType     SMALLINT DEFAULT 0,
    SalesPrice    {DOUBLE} DEFAULT 0,
    SalesQty      {DOUBLE} DEFAULT 0,
    FinishSaleQty {DOUBLE} DEFAULT 0,
    SBeginDate    {DATETIME},
    SEndDate      {DATETIME},
    ProduceArea   VARCHAR(100),
    DownLogNo     INTEGER DEFAULT 0
);
CREATE INDEX IX_JBGoods_GoodsCode ON JBGoods (GoodsCode);
CREATE INDEX IX_JBGoods_BarCode ON JBGoods (BarCode);
CREATE INDEX IX_JBGoods_PinyinCode ON JBGoods (PinyinCode);
CREATE INDEX IX_JBGoods_CGroupNo ON JBGoods (CGroupNo);
CREATE INDEX IX_JBGoods_SGroupNo ON JBGoods (SGroupNo);

CREATE TABLE JBClothBarCode (
    GoodsNo VARCHAR(20) NOT NULL,
    BarCode VARCHAR(50) NOT NULL,
    ColorNo VARCHAR(20) NOT NULL,
    SizeNo  VARCHAR(20) NOT NULL,
    BarNo   INTEGER
);
CREATE INDEX IX_JBClothBarCode_BarCode ON JBClothBarCode (BarCode);
CREATE INDEX IX_JBClothBarCode_GoodsNo ON JBClothBarCode (GoodsNo);

CREATE TABLE JBColor (
    ColorNo    VARCHAR(20) NOT NULL PRIMARY KEY,
    ColorCode  VARCHAR(20),
    ColorName  VARCHAR(50),
    Memo       VARCHAR(200),
    SystemFlag SMALLINT DEFAULT 0
);

CREATE TABLE JBSize (
    SizeNo     VARCHAR(20) NOT NULL PRIMARY KEY,
    SizeCode   VARCHAR(20),
    SizeName   VARCHAR(50),
    Memo       VARCHAR(200),
    SystemFlag SMALLINT DEFAULT 0
);

CREATE TABLE JBCGroup (
    CGroupNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    CGroupName VARCHAR(50)
);

CREATE TABLE JBCGroupDetail (
    CGroupNo VARCHAR(20) NOT NULL,
    ColorNo  VARCHAR(20) NOT NULL,
    PRIMARY KEY (CGroupNo, ColorNo)
);

CREATE TABLE JBSGroup (
    SGroupNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    SGroupName VARCHAR(50)
);

CREATE TABLE JBSGroupDetail (
    SGroupNo VARCHAR(20) NOT NULL,
    SizeNo   VARCHAR(20) NOT NULL,
    PRIMARY KEY (SGroupNo, SizeNo)
);

CREATE TABLE JBOrgan (
    OrganNO    VARCHAR(20) NOT NULL PRIMARY KEY,
    OrganCode  VARCHAR(10),
    OrganName  VARCHAR(100),
    Telephone  VARCHAR(50),
    Address    VARCHAR(200),
    FirstLen   INTEGER DEFAULT 0,
    LastLen    INTEGER DEFAULT 0,
    PinyinFlag INTEGER DEFAULT 0
);

CREATE TABLE QTShop (
    ShopNo    VARCHAR(20) NOT NULL PRIMARY KEY,
    ShopCode  VARCHAR(20),
    ShopNAme  VARCHAR(100),
    StoreNo   VARCHAR(20),
    IsRegist  SMALLINT DEFAULT 0,
    Memo      VARCHAR(500),
    DownLogNo INTEGER DEFAULT 0
);

CREATE TABLE QTShopTem (
    ShopTemNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    ShopTemCode VARCHAR(20),
    ShopTemName VARCHAR(100),
    ShopNo      VARCHAR(20),
    DownLogNo   INTEGER DEFAULT 0
);

-- Cashier codes repeat across shops; a login is a code within the till's shop.
CREATE TABLE QTCashier (
    CashierNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    CashierCode VARCHAR(20),
    CashierName VARCHAR(50),
    Password    VARCHAR(200) DEFAULT '',
    ShopNo      VARCHAR(20),
    PremiumRate {DOUBLE} DEFAULT 0,
    PremiumType SMALLINT DEFAULT 0,
    SysFlag     SMALLINT DEFAULT 0,
    DownLogNo   INTEGER DEFAULT 0
);
CREATE INDEX IX_QTCashier_ShopCode ON QTCashier (ShopNo, CashierCode);

CREATE TABLE QTCashierRight (
    CashierNo VARCHAR(20) NOT NULL,
    RightID   INTEGER NOT NULL,
    PRIMARY KEY (CashierNo, RightID)
);

CREATE TABLE QTCards (
    CardNo          VARCHAR(20) NOT NULL PRIMARY KEY,
    CardsCode       VARCHAR(50),
    HolderNAme      VARCHAR(50),
    CardType        VARCHAR(50),
    SalesType       VARCHAR(20),
    Discount        {DOUBLE},
    Amount          {DOUBLE} DEFAULT 0 NOT NULL,
    Password        VARCHAR(200) DEFAULT '',
    Sex             VARCHAR(4),
    SendDate        {DATETIME},
    BeginDate       {DATETIME},
    BirhtDate       {DATETIME},
    Telephone       VARCHAR(50),
    SendOperator    VARCHAR(50),
    TotalSaleCount  INTEGER DEFAULT 0 NOT NULL,
    TotalSaleAmount {DOUBLE} DEFAULT 0 NOT NULL,
    PointTotal      {DOUBLE} DEFAULT 0 NOT NULL,
    StopFlag        SMALLINT DEFAULT 0,
    Memo            VARCHAR(1000),
    DownLogNo       INTEGER DEFAULT 0
);
CREATE INDEX IX_QTCards_CardsCode ON QTCards (CardsCode);

CREATE TABLE QTCardDiscount (
    IntegralNo VARCHAR(20) NOT NULL PRIMARY KEY,
    DownAmount {DOUBLE} DEFAULT 0,
    UpAmount   {DOUBLE} DEFAULT 0,
    Discount   {DOUBLE} DEFAULT 100
);

CREATE TABLE QTVoucher (
    VoucherNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    VoucherCode VARCHAR(50),
    Amount      {DOUBLE} DEFAULT 0,
    BeginDate   {DATETIME},
    EndDate     {DATETIME},
    IsBack      VARCHAR(1) DEFAULT '0',
    IsWXTake    SMALLINT DEFAULT 0,
    DownLogNo   INTEGER DEFAULT 0
);
CREATE INDEX IX_QTVoucher_VoucherCode ON QTVoucher (VoucherCode);

CREATE TABLE QTSysSet (
    SysSetNo           VARCHAR(20) NOT NULL PRIMARY KEY,
    Header             VARCHAR(200),
    HeaderExplain      VARCHAR(200),
    Footer             VARCHAR(200),
    FooterExplain      VARCHAR(200),
    PrintContent       VARCHAR(50),
    PrintDiscount      SMALLINT,
    PrintCardNo        SMALLINT,
    PrintOrderNo       SMALLINT,
    PrintDisAmount     SMALLINT,
    PrintPOSEmployee   SMALLINT,
    AmountPoint        INTEGER,
    PerJFAmount        {DOUBLE},
    VIPNotDiscount     SMALLINT,
    SPNotDiscount      SMALLINT,
    AllChangeGF        SMALLINT,
    CanPointVoucher    SMALLINT,
    CanExChangeVoucher SMALLINT,
    Voucher            SMALLINT,
    DiscountAdd        SMALLINT,
    PrintTwo           SMALLINT,
    HasGuid            SMALLINT,
    LowMinStock        SMALLINT,
    ManuDownCX         SMALLINT,
    BackFlag           SMALLINT,
    BackDays           INTEGER,
    XSTotal            SMALLINT
);

CREATE TABLE QTCXOrder (
    OrderNo       VARCHAR(30) NOT NULL PRIMARY KEY,
    OrderDate     {DATETIME},
    Memo          VARCHAR(200),
    BeginDate     {DATETIME},
    EndDate       {DATETIME},
    CXFlag        INTEGER,
    CXQty         {DOUBLE} DEFAULT 0,
    GiftQty       {DOUBLE} DEFAULT 0,
    AddMoney      {DOUBLE} DEFAULT 0,
    StoreCodeList VARCHAR(1000),
    StoreNoList   VARCHAR(1000),
    CheckFlag     SMALLINT DEFAULT 0,
    CheckMan      VARCHAR(50),
    CheckDate     {DATETIME}
);

CREATE TABLE QTCXOrderDetail (
    OrderNo       VARCHAR(30) NOT NULL,
    SerialNo      INTEGER NOT NULL,
    GoodsNo       VARCHAR(20),
    GoodsCode     VARCHAR(50),
    GoodsName     VARCHAR(100),
    Model         VARCHAR(50),
    BaseUnit      VARCHAR(20),
    SRefPrice     {DOUBLE} DEFAULT 0,
    BRefPrice     {DOUBLE} DEFAULT 0,
    SPrice        {DOUBLE} DEFAULT 0,
    SalesPrice    {DOUBLE} DEFAULT 0,
    SalesQty      {DOUBLE} DEFAULT 0,
    Discount      {DOUBLE} DEFAULT 100,
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_QTCXOrderDetail_GoodsNo ON QTCXOrderDetail (GoodsNo);

-- ---- what the till writes (its sale, suspended-sale and shift records carry more columns as
-- the sale screen arrives)
CREATE TABLE QTSaleORder (
    OrderNo     VARCHAR(30) NOT NULL PRIMARY KEY,
    OrderDate   {DATETIME},
    ShopNo      VARCHAR(20),
    StoreNo     VARCHAR(20),
    CashierNo   VARCHAR(20),
    OnOverNo    VARCHAR(30),
    Amount      {DOUBLE} DEFAULT 0,
    UploadFlag  SMALLINT DEFAULT 0
);

CREATE TABLE QTSaleORderDetail (
    OrderNo  VARCHAR(30) NOT NULL,
    SerialNo INTEGER NOT NULL,
    GoodsNo  VARCHAR(20),
    ColorNo  VARCHAR(20),
    SizeNo   VARCHAR(20),
    Quantity {DOUBLE} DEFAULT 0,
    Price    {DOUBLE} DEFAULT 0,
    Discount {DOUBLE} DEFAULT 100,
    Amount   {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo)
);

CREATE TABLE QTHalSaleOrder (
    OrderNo   VARCHAR(30) NOT NULL PRIMARY KEY,
    OrderDate {DATETIME},
    CashierNo VARCHAR(20),
    Amount    {DOUBLE} DEFAULT 0
);

CREATE TABLE QTHalSaleOrderDetail (
    OrderNo  VARCHAR(30) NOT NULL,
    SerialNo INTEGER NOT NULL,
    GoodsNo  VARCHAR(20),
    ColorNo  VARCHAR(20),
    SizeNo   VARCHAR(20),
    Quantity {DOUBLE} DEFAULT 0,
    Price    {DOUBLE} DEFAULT 0,
    Discount {DOUBLE} DEFAULT 100,
    Amount   {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo)
);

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

-- Number sequences of the till: BillLine is the next serial of BillDate's day.
CREATE TABLE QTBill (
    BillName VARCHAR(30) NOT NULL PRIMARY KEY,
    PreNo    VARCHAR(10),
    BillDate {DATETIME},
    BillLine INTEGER DEFAULT 1
);
INSERT INTO QTBill (BillName, PreNo, BillDate, BillLine) VALUES ('SaleOrder', 'XS', NULL, 1);
INSERT INTO QTBill (BillName, PreNo, BillDate, BillLine) VALUES ('OnOverOrder', 'JB', NULL, 1);

-- ---- work tables
-- The change number up to which each incrementally downloaded table is complete.
CREATE TABLE DownLog (
    DownTable VARCHAR(50) NOT NULL PRIMARY KEY,
    DownLogNo INTEGER DEFAULT 0
);
INSERT INTO DownLog (DownTable, DownLogNo) VALUES ('JBStore', 0);
INSERT INTO DownLog (DownTable, DownLogNo) VALUES ('JBEmployee', 0);
INSERT INTO DownLog (DownTable, DownLogNo) VALUES ('JBGoods', 0);
INSERT INTO DownLog (DownTable, DownLogNo) VALUES ('QTVoucher', 0);
INSERT INTO DownLog (DownTable, DownLogNo) VALUES ('QTShop', 0);
INSERT INTO DownLog (DownTable, DownLogNo) VALUES ('QTShopTem', 0);
INSERT INTO DownLog (DownTable, DownLogNo) VALUES ('QTCards', 0);
INSERT INTO DownLog (DownTable, DownLogNo) VALUES ('QTCashier', 0);

CREATE TABLE GoodsTemp (
    GoodsNo VARCHAR(20) NOT NULL PRIMARY KEY
);

CREATE TABLE CXTemp (
    OrderNo  VARCHAR(30),
    GoodsNo  VARCHAR(20),
    CXFlag   INTEGER,
    Quantity {DOUBLE} DEFAULT 0,
    Amount   {DOUBLE} DEFAULT 0
);

CREATE TABLE FuncKeySet (
    KeyName    VARCHAR(30) NOT NULL PRIMARY KEY,
    KeyCaption VARCHAR(50),
    KeyValue   VARCHAR(50)
);
