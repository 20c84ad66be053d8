-- The organisation that owns the account set: its flag (OrganCode) prefixes generated keys and
-- sequential document numbers; FirstLen/LastLen trim scanned barcodes; PinyinFlag switches
-- pinyin codes (0 off, 1 full syllables, 2 initials).

CREATE TABLE JBOrgan (
    OrganNO    VARCHAR(20) NOT NULL PRIMARY KEY,
    OrganCode  VARCHAR(10),
    OrganName  VARCHAR(100),
    Telephone  VARCHAR(50),
    Fax        VARCHAR(50),
    LegMan     VARCHAR(50),
    Address    VARCHAR(200),
    Email      VARCHAR(100),
    Url        VARCHAR(200),
    Memo       VARCHAR(500),
    FirstLen   INTEGER DEFAULT 0,
    LastLen    INTEGER DEFAULT 0,
    PinyinFlag INTEGER DEFAULT 0
);

