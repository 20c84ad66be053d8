-- Goods and what hangs on them: goods types and brands, the goods record, its SKU barcodes,
-- unit barcodes and components, and the current stock per store (goods totals and colour × size
-- cells). Keys are text; quantities and amounts are doubles.

-- Goods type tree: ParentNo '0' for a top-level type; AutoCode is the path of keys from the top,
-- so a type's subtree is every row whose AutoCode begins with its own.
CREATE TABLE JBGoodsType (
    GoodsTypeNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    GoodsTypeCode VARCHAR(20),
    GoodsTypeName VARCHAR(50),
    ParentNo      VARCHAR(20) DEFAULT '0',
    AutoCode      VARCHAR(200),
    Memo          VARCHAR(200),
    DownLogNo     INTEGER DEFAULT 0
);
CREATE INDEX IX_JBGoodsType_AutoCode ON JBGoodsType (AutoCode);
CREATE INDEX IX_JBGoodsType_ParentNo ON JBGoodsType (ParentNo);

CREATE TABLE JBBrand (
    BrandNo      VARCHAR(20) NOT NULL PRIMARY KEY,
    BrandCode    VARCHAR(20),
    BrandName    VARCHAR(50),
    ProduceArea  VARCHAR(100),
    ProducerName VARCHAR(100),
    LegName      VARCHAR(50),
    Email        VARCHAR(100),
    Telephone    VARCHAR(50),
    Fax          VARCHAR(50),
    Url          VARCHAR(200),
    Memo         VARCHAR(200),
    StopFlag     SMALLINT DEFAULT 0,
    DownLogNo    INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX IX_JBBrand_BrandCode ON JBBrand (BrandCode);

-- CSOptions: 0 no colours or sizes, 1 colours only, 2 sizes only, 3 both; a dimension not used
-- points to the generic group '001'. BarcodeType orders the codes of composed SKU barcodes
-- (1 colour then size, 2 size then colour). DownLogNo is the tills' change counter.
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
    MaxBPrice     {DOUBLE} DEFAULT 0,
    MinSPrice     {DOUBLE} DEFAULT 0,
    BPriceLevel1  {DOUBLE} DEFAULT 0,
    BPriceLevel2  {DOUBLE} DEFAULT 0,
    BPriceLevel3  {DOUBLE} DEFAULT 0,
    BPriceLevel4  {DOUBLE} DEFAULT 0,
    SPriceLevel1  {DOUBLE} DEFAULT 0,
    SPriceLevel2  {DOUBLE} DEFAULT 0,
    SPriceLevel3  {DOUBLE} DEFAULT 0,
    SPriceLevel4  {DOUBLE} DEFAULT 0,
    CostPrice     {DOUBLE} DEFAULT 0,
    MemberPrice   {DOUBLE} DEFAULT 0,
    NetShopPrice  {DOUBLE} DEFAULT 0,
    SUBRefPrice   {DOUBLE} DEFAULT 0,
    SUSRefPrice   {DOUBLE} DEFAULT 0,
    SUMemberPrice {DOUBLE} DEFAULT 0,
    BUBRefPrice   {DOUBLE} DEFAULT 0,
    BUSRefPrice   {DOUBLE} DEFAULT 0,
    BMemberPrice  {DOUBLE} DEFAULT 0,
    Season        VARCHAR(10),
    YearBy        VARCHAR(10),
    PinyinCode    VARCHAR(255),
    StopFlag      SMALLINT DEFAULT 0,
    NewFlag       SMALLINT DEFAULT 0,
    StoreFlag     SMALLINT DEFAULT 0,
    DiscountFlag  SMALLINT DEFAULT 0,
    IsGift        SMALLINT DEFAULT 0,
    CombineFlag   SMALLINT DEFAULT 0,
    SysFlag       SMALLINT DEFAULT 0,
    SalesType     SMALLINT DEFAULT 0,
    SalesPrice    {DOUBLE} DEFAULT 0,
    SalesQty      {DOUBLE} DEFAULT 0,
    FinishSaleQty {DOUBLE} DEFAULT 0,
    SBeginDate    {DATETIME},
    SEndDate      {DATETIME},
    MaxStorage    {DOUBLE} DEFAULT 0,
    MinStorage    {DOUBLE} DEFAULT 0,
    ProduceArea   VARCHAR(100),
    ProduceName   VARCHAR(100),
    LastBuyPrice  {DOUBLE} DEFAULT 0,
    LastBuyDate   {DATETIME},
    Picture       {BLOB},
    B2CGoodsId    INTEGER,
    DownLogNo     INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX IX_JBGoods_GoodsCode ON JBGoods (GoodsCode);
CREATE INDEX IX_JBGoods_GoodsName ON JBGoods (GoodsName);
CREATE INDEX IX_JBGoods_BarCode ON JBGoods (BarCode);
CREATE INDEX IX_JBGoods_PinyinCode ON JBGoods (PinyinCode);
CREATE INDEX IX_JBGoods_GoodsTypeNo ON JBGoods (GoodsTypeNo);
CREATE INDEX IX_JBGoods_CGroupNo ON JBGoods (CGroupNo);
CREATE INDEX IX_JBGoods_SGroupNo ON JBGoods (SGroupNo);
CREATE INDEX IX_JBGoods_DownLogNo ON JBGoods (DownLogNo);

-- SKU barcodes: composed rows (BarNo NULL) are rebuilt from the goods on every save; explicit
-- rows carry a serial BarNo and stay until deleted. A scan compares BarCode as a whole string.
CREATE TABLE JBClothBarCode (
    GoodsNo VARCHAR(20) NOT NULL,
    BarCode VARCHAR(50) NOT NULL,
    ColorNo VARCHAR(20) NOT NULL,
    SizeNo  VARCHAR(20) NOT NULL,
    BarNo   INTEGER
);
CREATE INDEX IX_JBClothBarCode_BarCode ON JBClothBarCode (BarCode);
CREATE INDEX IX_JBClothBarCode_GoodsNo ON JBClothBarCode (GoodsNo, ColorNo, SizeNo);
CREATE INDEX IX_JBClothBarCode_BarNo ON JBClothBarCode (BarNo);

-- A goods barcode per unit: BarType 0 base unit, 1 small unit, 2 big unit.
CREATE TABLE JBGoodsBarCode (
    GoodsNo VARCHAR(20) NOT NULL,
    BarCode VARCHAR(50) NOT NULL,
    BarType SMALLINT DEFAULT 0
);
CREATE INDEX IX_JBGoodsBarCode_GoodsNo ON JBGoodsBarCode (GoodsNo);
CREATE INDEX IX_JBGoodsBarCode_BarCode ON JBGoodsBarCode (BarCode);

-- Components of a combined goods (written by the bill-of-materials editor).
CREATE TABLE JBGoodsCombine (
    GoodsNo  VARCHAR(20) NOT NULL,
    CGoodsNo VARCHAR(20) NOT NULL,
    Quantity {DOUBLE} DEFAULT 0,
    LoseRate {DOUBLE} DEFAULT 0,
    PRIMARY KEY (GoodsNo, CGoodsNo)
);
CREATE INDEX IX_JBGoodsCombine_CGoodsNo ON JBGoodsCombine (CGoodsNo);

-- Current stock per goods and store, and per goods, store, colour and size. Postings change
-- Quantity relatively and lock rows in this key order (goods, store, colour, size).
CREATE TABLE CKCurrStore (
    GoodsNo   VARCHAR(20) NOT NULL,
    StoreNo   VARCHAR(20) NOT NULL,
    Quantity  {DOUBLE} DEFAULT 0,
    CostPrice {DOUBLE} DEFAULT 0,
    Amount    {DOUBLE} DEFAULT 0,
    LoseQty   {DOUBLE} DEFAULT 0,
    PRIMARY KEY (GoodsNo, StoreNo)
);
CREATE INDEX IX_CKCurrStore_StoreNo ON CKCurrStore (StoreNo);

CREATE TABLE CKCurrStoreCS (
    GoodsNo  VARCHAR(20) NOT NULL,
    StoreNo  VARCHAR(20) NOT NULL,
    ColorNo  VARCHAR(20) NOT NULL,
    SizeNo   VARCHAR(20) NOT NULL,
    Quantity {DOUBLE} DEFAULT 0,
    PRIMARY KEY (GoodsNo, StoreNo, ColorNo, SizeNo)
);
CREATE INDEX IX_CKCurrStoreCS_StoreNo ON CKCurrStoreCS (StoreNo);

-- A goods kept without group management owns a private colour group and a private size group:
-- GoodsNo names the owner (Null for a shared group), so that the goods' save and delete find
-- exactly its own groups whatever their names.
ALTER TABLE JBCGroup ADD COLUMN GoodsNo VARCHAR(20);
ALTER TABLE JBSGroup ADD COLUMN GoodsNo VARCHAR(20);
CREATE INDEX IX_JBCGroup_GoodsNo ON JBCGroup (GoodsNo);
CREATE INDEX IX_JBSGroup_GoodsNo ON JBSGroup (GoodsNo);

-- Member lookups of the groups by member (which groups hold a colour or size).
CREATE INDEX IX_JBCGroupDetail_ColorNo ON JBCGroupDetail (ColorNo);
CREATE INDEX IX_JBSGroupDetail_SizeNo ON JBSGroupDetail (SizeNo);
CREATE INDEX IX_JBCGroup_CGroupName ON JBCGroup (CGroupName);
CREATE INDEX IX_JBSGroup_SGroupName ON JBSGroup (SGroupName);
CREATE INDEX IX_JBColor_ColorCode ON JBColor (ColorCode);
CREATE INDEX IX_JBSize_SizeCode ON JBSize (SizeCode);

-- Goods, colours, sizes, groups, types and brands carry keys generated with the organisation
-- code: once any exists the organisation flag may no longer change. The reserved '001' rows
-- were not generated and do not count.
DROP VIEW V_CheckUsedFlag;
CREATE VIEW V_CheckUsedFlag AS
    SELECT BillName AS UsedTable FROM JBBill WHERE OrderNo > 0
    UNION ALL SELECT 'JBGoods' AS UsedTable WHERE EXISTS (SELECT 1 FROM JBGoods)
    UNION ALL SELECT 'JBColor' AS UsedTable WHERE EXISTS (SELECT 1 FROM JBColor WHERE ColorNo <> '001')
    UNION ALL SELECT 'JBSize' AS UsedTable WHERE EXISTS (SELECT 1 FROM JBSize WHERE SizeNo <> '001')
    UNION ALL SELECT 'JBCGroup' AS UsedTable WHERE EXISTS (SELECT 1 FROM JBCGroup WHERE CGroupNo <> '001')
    UNION ALL SELECT 'JBSGroup' AS UsedTable WHERE EXISTS (SELECT 1 FROM JBSGroup WHERE SGroupNo <> '001')
    UNION ALL SELECT 'JBGoodsType' AS UsedTable WHERE EXISTS (SELECT 1 FROM JBGoodsType)
    UNION ALL SELECT 'JBBrand' AS UsedTable WHERE EXISTS (SELECT 1 FROM JBBrand);

