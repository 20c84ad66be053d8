-- System tables every account set starts with: module SQL store, user log, schema versions,
-- table registry, print templates and operators.

CREATE TABLE XTSqlData (
    DataNo        VARCHAR(50) NOT NULL PRIMARY KEY,
    DataType      VARCHAR(50),
    Name          VARCHAR(100),
    DataSql       TEXT,
    ClientUseFlag SMALLINT DEFAULT 0
);

CREATE TABLE XTSqlField (
    DataNo            VARCHAR(50) NOT NULL,
    SerialNo          INTEGER NOT NULL,
    SqFieldName       VARCHAR(100) NOT NULL,
    SqCFieldName      VARCHAR(100),
    FieldWidth        INTEGER DEFAULT 0,
    ReadFlag          SMALLINT DEFAULT 0,
    VisibleFlag       SMALLINT DEFAULT 1,
    FixFlag           SMALLINT DEFAULT 0,
    KeyFlag           SMALLINT DEFAULT 0,
    SumFlag           SMALLINT DEFAULT 0,
    CClientName       VARCHAR(100),
    ClientWidth       INTEGER DEFAULT 0,
    ClientVisibleFlag SMALLINT DEFAULT 1,
    PRIMARY KEY (DataNo, SerialNo)
);

-- LogID gives the log window a key to delete single rows by.
CREATE TABLE XTUserLog (
    LogID         {IDENTITY},
    UserNo        VARCHAR(50),
    ActionDate    {DATETIME},
    Computer      VARCHAR(100),
    ActionContent VARCHAR(500),
    ModuleNo      VARCHAR(50)
);
CREATE INDEX IX_XTUserLog_ActionDate ON XTUserLog (ActionDate);
CREATE INDEX IX_XTUserLog_UserNo ON XTUserLog (UserNo);

CREATE TABLE XTUpgrade (
    UpgradeID    INTEGER NOT NULL PRIMARY KEY,
    CurrVersion  {DOUBLE} NOT NULL,
    UpgradeDate  {DATETIME},
    TableSQL     TEXT,
    ProceViewSQL TEXT,
    Description  TEXT
);

-- TType 1 = base data; TLevel orders deletion (8 first) and copying (-3 first);
-- SysDefault 1 = system table, never emptied and never copied as base data.
CREATE TABLE XTTables (
    TableName  VARCHAR(50) NOT NULL PRIMARY KEY,
    TableCName VARCHAR(100),
    TType      SMALLINT DEFAULT 0,
    TLevel     SMALLINT DEFAULT 0,
    SysDefault SMALLINT DEFAULT 0
);

CREATE TABLE XTReport (
    ReportNo   {IDENTITY},
    ModuleNo   VARCHAR(50) NOT NULL,
    ReportName VARCHAR(100) NOT NULL,
    Report     {BLOB},
    IsDefault  SMALLINT DEFAULT 0
);
CREATE INDEX IX_XTReport_ModuleNo ON XTReport (ModuleNo);

-- Password holds a salted hash text once hashing arrives; empty means no password.
CREATE TABLE JBUser (
    UserNo     VARCHAR(20) NOT NULL PRIMARY KEY,
    UserCode   VARCHAR(20) NOT NULL,
    UserName   VARCHAR(50) NOT NULL,
    Password   VARCHAR(200) DEFAULT '',
    SystemFlag SMALLINT DEFAULT 0,
    StopFlag   SMALLINT DEFAULT 0,
    Memo       VARCHAR(200),
    DownLogNo  INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX IX_JBUser_UserCode ON JBUser (UserCode);
CREATE INDEX IX_JBUser_UserName ON JBUser (UserName);

