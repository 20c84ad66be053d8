-- Customer relations: the follow-up records of a customer, the short lists they choose from, and
-- the log of every change of a customer's owners.

CREATE TABLE KHContactMeans (
    CMeansNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    CMeansName VARCHAR(100),
    Memo       VARCHAR(200)
);
CREATE UNIQUE INDEX IX_KHContactMeans_Name ON KHContactMeans (CMeansName);
CREATE TABLE KHContactKind (
    CKindNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    CKindNAme VARCHAR(100),
    Memo      VARCHAR(200)
);
CREATE UNIQUE INDEX IX_KHContactKind_Name ON KHContactKind (CKindNAme);
CREATE TABLE KHBChanceLevel (
    ChanceLevelNo  VARCHAR(20) NOT NULL PRIMARY KEY,
    ChanceLeveName VARCHAR(100),
    Memo           VARCHAR(200)
);
CREATE UNIQUE INDEX IX_KHBChanceLevel_Name ON KHBChanceLevel (ChanceLeveName);
CREATE TABLE KHBInterviewType (
    InteviewTypeNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    InteviewTypeName VARCHAR(100),
    Memo             VARCHAR(200)
);

CREATE TABLE KHContact (
    ContactNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    ClientNo    VARCHAR(20),
    ContactDate {DATETIME},
    CMeansNo    VARCHAR(20),
    CKindNo     VARCHAR(20),
    Content     VARCHAR(2000),
    BackMsg     VARCHAR(2000),
    NextDdate   {DATETIME},
    LinkManNo   VARCHAR(20)
);
CREATE INDEX IX_KHContact_ClientNo ON KHContact (ClientNo);

CREATE TABLE KHContactMan (
    LinkManNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    ClientNo    VARCHAR(20),
    LinkManCode VARCHAR(20),
    LinkManName VARCHAR(50),
    Department  VARCHAR(50),
    Sex         VARCHAR(10),
    Duty        VARCHAR(50),
    TelePhone   VARCHAR(50),
    BirthDate   {DATETIME},
    MobilPhone  VARCHAR(50),
    Email       VARCHAR(100),
    QQ          VARCHAR(50),
    MSN         VARCHAR(100),
    Address     VARCHAR(200),
    Memo        VARCHAR(500),
    MainFlag    VARCHAR(1) DEFAULT '0'
);
CREATE INDEX IX_KHContactMan_ClientNo ON KHContactMan (ClientNo);

CREATE TABLE KHSaleChance (
    SaleChanceNo  VARCHAR(20) NOT NULL PRIMARY KEY,
    ClientNo      VARCHAR(20),
    Theme         VARCHAR(200),
    CreateDate    {DATETIME},
    PreDate       {DATETIME},
    PreAmount     {DOUBLE},
    DiffAmount    {DOUBLE},
    FinishFlag    SMALLINT DEFAULT 0,
    Description   VARCHAR(2000),
    ChanceLevelNo VARCHAR(20),
    UserNo        VARCHAR(20),
    LinkManNo     VARCHAR(20)
);
CREATE INDEX IX_KHSaleChance_ClientNo ON KHSaleChance (ClientNo);

CREATE TABLE KHSaleChanceDetail (
    SaleChanceNo VARCHAR(20) NOT NULL,
    GoodsNo      VARCHAR(20) NOT NULL,
    CPrice       {DOUBLE},
    Quantity     {DOUBLE},
    CAmount      {DOUBLE},
    WePrice      {DOUBLE},
    WeAmount     {DOUBLE},
    ClientPrice  {DOUBLE},
    ClientAmount {DOUBLE},
    DiffAmount   {DOUBLE},
    Memo         VARCHAR(200),
    PRIMARY KEY (SaleChanceNo, GoodsNo)
);

CREATE TABLE KHServer (
    KHSeverNo     VARCHAR(20) NOT NULL PRIMARY KEY,
    ClientNo      VARCHAR(20),
    ServerDate    {DATETIME},
    ServerDays    {DOUBLE},
    ContactPhone  VARCHAR(50),
    MobilePohne   VARCHAR(50),
    ServerContent VARCHAR(2000),
    Method        VARCHAR(2000),
    UserNo        VARCHAR(20),
    LinkManNo     VARCHAR(20)
);
CREATE INDEX IX_KHServer_ClientNo ON KHServer (ClientNo);

CREATE TABLE KHInterview (
    InteviewNo       VARCHAR(20) NOT NULL PRIMARY KEY,
    ClientNo         VARCHAR(20),
    InterviewDate    {DATETIME},
    InterViewTime    VARCHAR(20),
    InterviewContent VARCHAR(2000),
    BackMSG          VARCHAR(2000),
    UserNo           VARCHAR(20),
    LinkManNo        VARCHAR(20),
    InteviewTypeNo   VARCHAR(20)
);
CREATE INDEX IX_KHInterview_ClientNo ON KHInterview (ClientNo);

CREATE TABLE KHCompact (
    CompactNo      VARCHAR(20) NOT NULL PRIMARY KEY,
    ClientNo       VARCHAR(20),
    EndorseDate    {DATETIME},
    ExcueDate      {DATETIME},
    EndDate        {DATETIME},
    CompactName    VARCHAR(200),
    CompactContent VARCHAR(4000),
    UserNo         VARCHAR(20),
    LinkManNo      VARCHAR(20)
);
CREATE INDEX IX_KHCompact_ClientNo ON KHCompact (ClientNo);

CREATE TABLE KHStop (
    StopNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    ClientNo VARCHAR(20),
    StopDate {DATETIME},
    Reasons  VARCHAR(2000)
);
CREATE INDEX IX_KHStop_ClientNo ON KHStop (ClientNo);

-- One row per customer per target operator of a share ("共享") or transfer ("转移").
CREATE TABLE KHOPChange (
    KHOPChangeNo VARCHAR(20) NOT NULL PRIMARY KEY,
    ChangeDate   {DATETIME},
    ClientNo     VARCHAR(20),
    OldOpName    VARCHAR(50),
    NewOpName    VARCHAR(50),
    Reasons      VARCHAR(2000),
    ChangeType   VARCHAR(10)
);
CREATE INDEX IX_KHOPChange_ClientNo ON KHOPChange (ClientNo);

-- The department an operator belongs to, shown beside the operators the ownership wizards offer.
ALTER TABLE JBUser ADD COLUMN DepartmentNo VARCHAR(20);
