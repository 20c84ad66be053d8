-- Notice board and memo book of the back office. The till reads the notices too.
-- The author of a notice and the owner of a memo are kept by operator number beside the name
-- shown: names need not be unique, and ownership follows the number.
CREATE TABLE FZAffiche (
    AfficheNo      VARCHAR(20) NOT NULL PRIMARY KEY,
    AfficheDate    {DATETIME},
    AfficheMan     VARCHAR(50),
    AfficheManNo   VARCHAR(20),
    AfficheSubject VARCHAR(200),
    AfficheContent TEXT
);
CREATE INDEX IX_FZAffiche_AfficheDate ON FZAffiche (AfficheDate);

-- ExcuteFlag: '1' done, '0' not yet.
CREATE TABLE FZMemory (
    FZMemoryNo    VARCHAR(20) NOT NULL PRIMARY KEY,
    Operator      VARCHAR(50),
    OperatorNo    VARCHAR(20),
    MemoryDate    {DATETIME},
    ExcutDate     {DATETIME},
    MemoryContent TEXT,
    ExcuteFlag    VARCHAR(1) DEFAULT '0'
);
CREATE INDEX IX_FZMemory_OperatorNo ON FZMemory (OperatorNo);

