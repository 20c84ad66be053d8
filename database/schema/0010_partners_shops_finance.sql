-- Base lists that documents, the tills and reports choose from: suppliers and clients with their
-- type trees and levels, the customer-relations lists a client refers to, member cards and their
-- types, shops, counters and cashiers with their till rights, the chart of account subjects,
-- settlement accounts, expense and income items, the types of other receipts and issues,
-- departments, employees and stores.
--
-- Balances (NeedPay, NeedRecive, AdvanceAmount, Amount, ...) start at 0 and are only ever moved
-- by relative updates, so they are NOT NULL. Codes carry unique indexes: a duplicate code is
-- refused by the database, which the editors report as "保存失败，已存在相同编号"; the editors
-- require code and name. The chart of account subjects is system data (SysDefault): moving an
-- account set into a new database keeps the new one's chart. Passwords of
-- cards and cashiers hold the salted hash text that the operators' passwords use.

-- Type trees: key, code, name, parent ("0" at the top) and the path of keys AutoCode, in this
-- column order (the base-data import inserts rows by position).
CREATE TABLE JBSupplierType (
    SupplierTypeNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    SupplierTypeCode VARCHAR(20),
    SupplierTypeName VARCHAR(100),
    ParentNo         VARCHAR(20) DEFAULT '0',
    AutoCode         VARCHAR(200)
);
CREATE INDEX IX_JBSupplierType_AutoCode ON JBSupplierType (AutoCode);
CREATE INDEX IX_JBSupplierType_ParentNo ON JBSupplierType (ParentNo);

CREATE TABLE JBClientType (
    TypeNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    TypeCode VARCHAR(20),
    TypeName VARCHAR(100),
    ParentNo VARCHAR(20) DEFAULT '0',
    AutoCode VARCHAR(200)
);
CREATE INDEX IX_JBClientType_AutoCode ON JBClientType (AutoCode);
CREATE INDEX IX_JBClientType_ParentNo ON JBClientType (ParentNo);

-- Employees' department tree: key, name, code, parent, path (this order, as the import inserts).
CREATE TABLE JBDepartMent (
    DepartmentNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    DepartmentName VARCHAR(100),
    DepartmentCode VARCHAR(20),
    ParentNo       VARCHAR(20) DEFAULT '0',
    AutoCode       VARCHAR(200)
);
CREATE INDEX IX_JBDepartMent_AutoCode ON JBDepartMent (AutoCode);
CREATE INDEX IX_JBDepartMent_ParentNo ON JBDepartMent (ParentNo);

-- PriceLevel 0 none, 1-4 purchase price level; AccounType 0 on receipt, 1 monthly.
CREATE TABLE JBSupplier (
    SupplierNo     VARCHAR(20) NOT NULL PRIMARY KEY,
    SupplierCode   VARCHAR(20),
    SupplierName   VARCHAR(100),
    SupplierTypeNo VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    TelePhone      VARCHAR(50),
    Fax            VARCHAR(50),
    LinkMan        VARCHAR(50),
    MobilePhone    VARCHAR(50),
    PostNo         VARCHAR(20),
    Email          VARCHAR(100),
    Address        VARCHAR(200),
    SendAddress    VARCHAR(200),
    Url            VARCHAR(200),
    Memo           VARCHAR(500),
    PinyinCode     VARCHAR(100),
    PDayMax        {DOUBLE} DEFAULT 0,
    PAmountMax     {DOUBLE} DEFAULT 0,
    PriceLevel     SMALLINT DEFAULT 0,
    AccounType     SMALLINT DEFAULT 0,
    BankNo         VARCHAR(100),
    BankAccount    VARCHAR(100),
    PreAmount      {DOUBLE} DEFAULT 0 NOT NULL,
    BuyCount       INTEGER DEFAULT 0 NOT NULL,
    BuyAmount      {DOUBLE} DEFAULT 0 NOT NULL,
    SplusAmount    {DOUBLE} DEFAULT 0 NOT NULL,
    NeedPay        {DOUBLE} DEFAULT 0 NOT NULL,
    AdvanceAmount  {DOUBLE} DEFAULT 0 NOT NULL,
    StopFlag       SMALLINT DEFAULT 0
);
CREATE UNIQUE INDEX IX_JBSupplier_SupplierCode ON JBSupplier (SupplierCode);
CREATE INDEX IX_JBSupplier_SupplierName ON JBSupplier (SupplierName);
CREATE INDEX IX_JBSupplier_PinyinCode ON JBSupplier (PinyinCode);
CREATE INDEX IX_JBSupplier_SupplierTypeNo ON JBSupplier (SupplierTypeNo);

CREATE TABLE JBClientLevel (
    ClientLevelNo VARCHAR(20) NOT NULL PRIMARY KEY,
    LevelCode     VARCHAR(20),
    LevelName     VARCHAR(100)
);
CREATE UNIQUE INDEX IX_JBClientLevel_LevelCode ON JBClientLevel (LevelCode);

-- Customer-relations lists of a client's source, status, credit level, kind and industry.
CREATE TABLE KHBSourece (
    KHSoureceNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    KHSoureceCode VARCHAR(20),
    KHSoureceName VARCHAR(100),
    Memo          VARCHAR(200)
);
CREATE TABLE KHBStatus (
    KHStatusNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    KHStatusCode VARCHAR(20),
    KHStatusNAme VARCHAR(100),
    Memo         VARCHAR(200)
);
CREATE TABLE KHBCreditLevel (
    CreditNo    VARCHAR(20) NOT NULL PRIMARY KEY,
    CreaditNAme VARCHAR(100),
    Memo        VARCHAR(200)
);
CREATE TABLE KHBClientKind (
    ClientKindNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    ClientKindName VARCHAR(100),
    Memo           VARCHAR(200)
);
CREATE TABLE KHBIndustry (
    IndustryNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    IndustryName VARCHAR(100),
    Memo         VARCHAR(200)
);

-- OperatorRight: owner tokens "P<UserNo>P" run together; NULL = visible to every operator.
-- B2CUserId / B2CUserPSW: the web-shop member the client stands for.
CREATE TABLE JBClient (
    ClientNo      VARCHAR(20) NOT NULL PRIMARY KEY,
    ClientCode    VARCHAR(50),
    ClientName    VARCHAR(100),
    TypeNo        VARCHAR(20),
    EmployeeNo    VARCHAR(20),
    LegMan        VARCHAR(50),
    ClientLevelNo VARCHAR(20),
    TelePhone     VARCHAR(50),
    Fax           VARCHAR(50),
    LinkMan       VARCHAR(50),
    MobilePhone   VARCHAR(50),
    PostNo        VARCHAR(20),
    Email         VARCHAR(100),
    Address       VARCHAR(200),
    SendAddress   VARCHAR(200),
    Url           VARCHAR(200),
    Memo          VARCHAR(500),
    PinyinCode    VARCHAR(100),
    SDayMax       {DOUBLE} DEFAULT 0,
    SAmountMax    {DOUBLE} DEFAULT 0,
    PriceLevel    SMALLINT DEFAULT 0,
    AccounType    SMALLINT DEFAULT 0,
    BankNo        VARCHAR(100),
    BankAccount   VARCHAR(100),
    PreAmount     {DOUBLE} DEFAULT 0 NOT NULL,
    SaleCount     INTEGER DEFAULT 0 NOT NULL,
    SaleAmount    {DOUBLE} DEFAULT 0 NOT NULL,
    SplusAmount   {DOUBLE} DEFAULT 0 NOT NULL,
    NeedRecive    {DOUBLE} DEFAULT 0 NOT NULL,
    AdvanceAmount {DOUBLE} DEFAULT 0 NOT NULL,
    KHSoureceNo   VARCHAR(20),
    KHStatusNo    VARCHAR(20),
    CreditNo      VARCHAR(20),
    ClientKindNo  VARCHAR(20),
    IndustryNo    VARCHAR(20),
    Demand        VARCHAR(1000),
    NewFlag       SMALLINT DEFAULT 0,
    StopFlag      SMALLINT DEFAULT 0,
    OperatorRight TEXT,
    B2CUserId     INTEGER DEFAULT 0,
    B2CUserPSW    VARCHAR(200)
);
CREATE UNIQUE INDEX IX_JBClient_ClientCode ON JBClient (ClientCode);
CREATE INDEX IX_JBClient_ClientName ON JBClient (ClientName);
CREATE INDEX IX_JBClient_PinyinCode ON JBClient (PinyinCode);
CREATE INDEX IX_JBClient_TypeNo ON JBClient (TypeNo);

-- Member card levels; SystemFlag 1: code and name fixed.
CREATE TABLE JBCardType (
    CardTypeID   VARCHAR(20) NOT NULL PRIMARY KEY,
    CardTypeCode VARCHAR(20),
    CardTypeName VARCHAR(50),
    Discount     {DOUBLE},
    SystemFlag   SMALLINT DEFAULT 0
);
CREATE UNIQUE INDEX IX_JBCardType_CardTypeName ON JBCardType (CardTypeName);

-- Member and stored-value cards. SalesType: 会员价消费, 累计积分折扣, 固定折扣 or 积分兑换礼品;
-- BeginDate is the last day the card may be used. DownLogNo: the tills' change number.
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
    Address         VARCHAR(200),
    PostNo          VARCHAR(20),
    IDCardType      VARCHAR(20),
    IDCardNo        VARCHAR(50),
    SendOperator    VARCHAR(50),
    TotalSaleCount  INTEGER DEFAULT 0 NOT NULL,
    TotalSaleAmount {DOUBLE} DEFAULT 0 NOT NULL,
    PointTotal      {DOUBLE} DEFAULT 0 NOT NULL,
    StopFlag        SMALLINT DEFAULT 0,
    Memo            VARCHAR(1000),
    DownLogNo       INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX IX_QTCards_CardsCode ON QTCards (CardsCode);
CREATE INDEX IX_QTCards_Telephone ON QTCards (Telephone);
CREATE INDEX IX_QTCards_HolderNAme ON QTCards (HolderNAme);
CREATE INDEX IX_QTCards_DownLogNo ON QTCards (DownLogNo);

-- Departments of employees; stores (warehouses) hold the stock. Store PriceLevel 1-4: the sale
-- price level of a till's store; MrpFlag 1: the store's stock counts for material planning.
CREATE TABLE JBEmployee (
    EmployeeNo     VARCHAR(20) NOT NULL PRIMARY KEY,
    EmployeeCode   VARCHAR(20),
    EmployeeName   VARCHAR(50),
    DepartmentNo   VARCHAR(20),
    Sex            VARCHAR(4),
    Diploma        VARCHAR(20),
    Age            INTEGER,
    BirthDay       {DATETIME},
    JoinDate       {DATETIME},
    Telephoe       VARCHAR(50),
    Fax            VARCHAR(50),
    MobilePhone    VARCHAR(50),
    Email          VARCHAR(100),
    IdCard         VARCHAR(50),
    Duty           VARCHAR(50),
    Wage           {DOUBLE},
    TSRate         {DOUBLE},
    Memo           VARCHAR(500),
    CountermanFlag SMALLINT DEFAULT 0,
    QTEmployeeFlag SMALLINT DEFAULT 0,
    ShopNo         VARCHAR(20),
    ShopTemNo      VARCHAR(20),
    StopFlag       SMALLINT DEFAULT 0,
    DownLogNo      INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX IX_JBEmployee_EmployeeCode ON JBEmployee (EmployeeCode);
CREATE INDEX IX_JBEmployee_EmployeeName ON JBEmployee (EmployeeName);
CREATE INDEX IX_JBEmployee_DepartmentNo ON JBEmployee (DepartmentNo);
CREATE INDEX IX_JBEmployee_DownLogNo ON JBEmployee (DownLogNo);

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
CREATE UNIQUE INDEX IX_JBStore_StoreCode ON JBStore (StoreCode);
CREATE INDEX IX_JBStore_StoreName ON JBStore (StoreName);
CREATE INDEX IX_JBStore_DownLogNo ON JBStore (DownLogNo);

-- Shops running tills (IsRegist 1: taken by a till), their counters, the cashiers and the till
-- rights they hold (RightID 1-18, the numbering the till grants its functions by). A cashier's
-- PremiumRate is the lowest discount in percent he may give; PremiumType 0 gross, 1 net sales.
CREATE TABLE QTShop (
    ShopNo    VARCHAR(20) NOT NULL PRIMARY KEY,
    ShopCode  VARCHAR(20),
    ShopNAme  VARCHAR(100),
    StoreNo   VARCHAR(20),
    IsRegist  SMALLINT DEFAULT 0,
    Memo      VARCHAR(500),
    DownLogNo INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX IX_QTShop_ShopCode ON QTShop (ShopCode);
CREATE INDEX IX_QTShop_DownLogNo ON QTShop (DownLogNo);

CREATE TABLE QTShopTem (
    ShopTemNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    ShopTemCode VARCHAR(20),
    ShopTemName VARCHAR(100),
    ShopNo      VARCHAR(20),
    DownLogNo   INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX IX_QTShopTem_ShopTemCode ON QTShopTem (ShopTemCode);
CREATE INDEX IX_QTShopTem_ShopNo ON QTShopTem (ShopNo);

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
CREATE UNIQUE INDEX IX_QTCashier_CashierCode ON QTCashier (CashierCode);
CREATE INDEX IX_QTCashier_ShopNo ON QTCashier (ShopNo);
CREATE INDEX IX_QTCashier_DownLogNo ON QTCashier (DownLogNo);

CREATE TABLE QTCashierRight (
    CashierNo VARCHAR(20) NOT NULL,
    RightID   INTEGER NOT NULL,
    PRIMARY KEY (CashierNo, RightID)
);

-- Chart of account subjects (tree, SysFlag 1 = the system's own subject); settlement accounts
-- belong to a child of "货币资金" and carry their balance in Amount.
CREATE TABLE JBAccountObj (
    TypeNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    TypeCode VARCHAR(20),
    TypeName VARCHAR(100),
    Memo     VARCHAR(200),
    ParentNo VARCHAR(20) DEFAULT '0',
    AutoCode VARCHAR(200),
    SysFlag  SMALLINT DEFAULT 0
);
CREATE INDEX IX_JBAccountObj_ParentNo ON JBAccountObj (ParentNo);

CREATE TABLE JBAccountDetail (
    AccSubjectNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    AccSubjectCode VARCHAR(20),
    AccSubjectName VARCHAR(100),
    BankNo         VARCHAR(100),
    BeginAmount    {DOUBLE} DEFAULT 0 NOT NULL,
    Amount         {DOUBLE} DEFAULT 0 NOT NULL,
    TypeNo         VARCHAR(20),
    SysFlag        SMALLINT DEFAULT 0
);
CREATE UNIQUE INDEX IX_JBAccountDetail_AccSubjectCode ON JBAccountDetail (AccSubjectCode);

-- Expense and income items under their type tree. The tree's first two top-level types (by key)
-- are the income branch and the expense branch; the expense picker relies on that order.
CREATE TABLE JBExpenseType (
    TypeNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    TypeCode VARCHAR(20),
    TypeName VARCHAR(100),
    ParentNo VARCHAR(20) DEFAULT '0',
    AutoCode VARCHAR(200)
);
CREATE INDEX IX_JBExpenseType_AutoCode ON JBExpenseType (AutoCode);
CREATE INDEX IX_JBExpenseType_ParentNo ON JBExpenseType (ParentNo);

CREATE TABLE JBExpense (
    ExpenseNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    ExpenseCode VARCHAR(20),
    ExpenseName VARCHAR(100),
    TypeNo      VARCHAR(20),
    Memo        VARCHAR(500)
);
CREATE UNIQUE INDEX IX_JBExpense_ExpenseCode ON JBExpense (ExpenseCode);
CREATE INDEX IX_JBExpense_TypeNo ON JBExpense (TypeNo);

-- Types of other receipts and issues: InOutFlag 0 receipt, 1 issue; SysFlag 1 rows cannot be
-- deleted. The key is an integer: the largest existing + 1.
CREATE TABLE JBSTInOutType (
    STInOutTypeNo INTEGER NOT NULL PRIMARY KEY,
    Name          VARCHAR(100),
    InOutFlag     SMALLINT DEFAULT 0,
    SysFlag       SMALLINT DEFAULT 0
);

-- Seeds every account set starts with: the cash and bank subjects with their two settlement
-- accounts, the income and expense branches, and the two card levels.
INSERT INTO JBAccountObj (TypeNo, TypeCode, TypeName, Memo, ParentNo, AutoCode, SysFlag) VALUES
    ('1001', '1001', '货币资金', '现金和银行存款', '0', '1001', 1),
    ('21120015', '100101', '现金', '', '1001', '100121120015', 1),
    ('21120016', '100102', '银行存款', '', '1001', '100121120016', 1);
INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, TypeNo, SysFlag) VALUES
    ('001', '001', '现金', '21120015', 1),
    ('002', '002', '工商银行', '21120016', 1);
INSERT INTO JBExpenseType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) VALUES
    ('10001', '001', '收入类', '0', '10001'),
    ('10002', '002', '支出类', '0', '10002');
INSERT INTO JBCardType (CardTypeID, CardTypeCode, CardTypeName, Discount, SystemFlag) VALUES
    ('001', '001', '普通会员卡', 85, 1),
    ('002', '002', '储值卡', 85, 1);
