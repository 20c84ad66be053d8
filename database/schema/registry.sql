-- Account-set registry, shared by every account set of the server. msdb is an attached file on
-- the embedded engine and a schema on PostgreSQL, so the same text creates it on both.
CREATE TABLE IF NOT EXISTS msdb.AccountInfo (
    AccountNo        INTEGER NOT NULL PRIMARY KEY,
    AccountName      VARCHAR(100) NOT NULL UNIQUE,
    DBName           VARCHAR(60) NOT NULL UNIQUE,
    SqlPath          VARCHAR(260),
    VersionFlag      INTEGER DEFAULT 12,
    HideFlag         INTEGER DEFAULT 0,
    Statues          INTEGER DEFAULT 0,
    PosFlag          SMALLINT DEFAULT 0,
    UseOA            SMALLINT DEFAULT 0,
    OrgDptNo         VARCHAR(10),
    StorageCountType INTEGER DEFAULT 0,
    GetBillType      INTEGER DEFAULT 0,
    OrderNoLength    INTEGER DEFAULT 4,
    MinusStorage     SMALLINT DEFAULT 0,
    UnderCostSale    SMALLINT DEFAULT 0,
    PrintPrivew      SMALLINT DEFAULT 0,
    BirthAlarm       SMALLINT DEFAULT 0,
    DayAlarm         SMALLINT DEFAULT 0,
    AlarmBeforeDay   INTEGER DEFAULT 0,
    SGetPriceType    INTEGER DEFAULT 0,
    BuyPriceType     INTEGER DEFAULT 0,
    CPriceX          {DOUBLE} DEFAULT 1,
    CPriceY          {DOUBLE} DEFAULT 1
)
;

-- Programs that have an account set open, renewed by each program while it runs.
CREATE TABLE IF NOT EXISTS msdb.OpenSets (
    DBName      VARCHAR(60) NOT NULL,
    HostName    VARCHAR(100) NOT NULL,
    ProcessId   BIGINT NOT NULL,
    ProgramName VARCHAR(100),
    Heartbeat   {DATETIME},
    LockKey     INTEGER,
    PRIMARY KEY (DBName, HostName, ProcessId)
)
;

-- Restores over a set: the program restoring it now (none when HostName is empty), which holds it
-- against programs coming back into it, and how many times it was replaced, which tells a program
-- cut off by a restore that the set it had open is not the one there now.
CREATE TABLE IF NOT EXISTS msdb.SetRestores (
    DBName      VARCHAR(60) NOT NULL PRIMARY KEY,
    RestoreNo   INTEGER DEFAULT 0,
    HostName    VARCHAR(100),
    ProcessId   BIGINT,
    Started     {DATETIME},
    ProgramName VARCHAR(100)
)
