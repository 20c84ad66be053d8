-- What the tills read besides the shops and cashiers: the one row of till settings, the vouchers
-- (downloaded by change number), the points discount bands and the promotion schemes.

-- Flags are 1 (on) or 0 (off).
CREATE TABLE QTSysSet (
    SysSetNo           VARCHAR(20) NOT NULL PRIMARY KEY,
    Header             VARCHAR(200),
    HeaderExplain      VARCHAR(200),
    Footer             VARCHAR(200),
    FooterExplain      VARCHAR(200),
    PrintContent       VARCHAR(50),
    PrintDiscount      SMALLINT DEFAULT 0,
    PrintCardNo        SMALLINT DEFAULT 0,
    PrintOrderNo       SMALLINT DEFAULT 0,
    PrintDisAmount     SMALLINT DEFAULT 0,
    PrintPOSEmployee   SMALLINT DEFAULT 0,
    AmountPoint        INTEGER,
    PerJFAmount        {DOUBLE},
    VIPNotDiscount     SMALLINT DEFAULT 0,
    SPNotDiscount      SMALLINT DEFAULT 0,
    AllChangeGF        SMALLINT DEFAULT 0,
    CanPointVoucher    SMALLINT DEFAULT 0,
    CanExChangeVoucher SMALLINT DEFAULT 0,
    Voucher            SMALLINT DEFAULT 0,
    DiscountAdd        SMALLINT DEFAULT 0,
    PrintTwo           SMALLINT DEFAULT 0,
    HasGuid            SMALLINT DEFAULT 0,
    LowMinStock        SMALLINT DEFAULT 0,
    ManuDownCX         SMALLINT DEFAULT 0,
    BackFlag           SMALLINT DEFAULT 0,
    BackDays           INTEGER,
    XSTotal            SMALLINT DEFAULT 0
);

-- IsBack '1': taken back by a till; IsWXTake 1: issued through WeChat.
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
CREATE UNIQUE INDEX IX_QTVoucher_VoucherCode ON QTVoucher (VoucherCode);
CREATE INDEX IX_QTVoucher_DownLogNo ON QTVoucher (DownLogNo);

-- Member discount by accumulated points: DownAmount <= points < UpAmount gives Discount percent.
CREATE TABLE QTCardDiscount (
    IntegralNo VARCHAR(20) NOT NULL PRIMARY KEY,
    DownAmount {DOUBLE} DEFAULT 0,
    UpAmount   {DOUBLE} DEFAULT 0,
    Discount   {DOUBLE} DEFAULT 100
);

-- Promotion schemes: CXFlag 1-10 is the kind; the stores that apply one are listed by code and
-- number, comma-separated.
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
    OldSPrice     {DOUBLE},
    OldSalesPrice {DOUBLE},
    OldSalesQty   {DOUBLE},
    OldDiscount   {DOUBLE},
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_QTCXOrderDetail_GoodsNo ON QTCXOrderDetail (GoodsNo);

-- A cashier logs in with a code within his shop, so codes repeat across shops.
DROP INDEX IX_QTCashier_CashierCode;
CREATE UNIQUE INDEX IX_QTCashier_ShopCode ON QTCashier (ShopNo, CashierCode);
