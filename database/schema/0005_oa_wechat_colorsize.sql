-- Office messages between operators, the WeChat settings of the account set, and the colour and
-- size lists with their groups, seeded with the generic colour and size that goods without
-- colours or sizes use.

-- One row per recipient; Flag 0 (or empty) until the message popped up at the recipient.
-- OAID keys a row, so that a poll marks exactly the messages it shows.
CREATE TABLE FZOAInfo (
    OAID              {IDENTITY},
    SendOperaterID    VARCHAR(20),
    ReceiveOperaterID VARCHAR(20),
    SendTime          {DATETIME},
    SendSubject       VARCHAR(200),
    SendMsg           TEXT,
    Flag              SMALLINT DEFAULT 0,
    ReceiveTime       {DATETIME}
);
CREATE INDEX IX_FZOAInfo_Receive ON FZOAInfo (ReceiveOperaterID, Flag);

-- One row; the first row is used. Flags hold 1 when ticked.
CREATE TABLE WXSysSet (
    WXNo         VARCHAR(50),
    ClientServer VARCHAR(100),
    ClientSAPSW  VARCHAR(100),
    Use2         SMALLINT DEFAULT 0,
    GuidShow     SMALLINT DEFAULT 0,
    QryK         SMALLINT DEFAULT 0,
    QryS         SMALLINT DEFAULT 0,
    QryVIP       SMALLINT DEFAULT 0,
    WXBarCode    {BLOB},
    WebBarCode   {BLOB}
);

-- ColorCode / SizeCode is the part a composed SKU barcode uses.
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

-- The generic colour and size ('001', code '00') and their groups: system rows every account set
-- has and no list may edit or delete.
INSERT INTO JBColor (ColorNo, ColorCode, ColorName, Memo, SystemFlag) VALUES ('001', '00', '通用色', '', 1);
INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES ('001', '通用色组');
INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('001', '001');
INSERT INTO JBSize (SizeNo, SizeCode, SizeName, Memo, SystemFlag) VALUES ('001', '00', '通用码', '', 1);
INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES ('001', '通用码组');
INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('001', '001');

