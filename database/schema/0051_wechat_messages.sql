-- WeChat reply messages and their news articles, the keyword auto-replies, and the WeChat voucher
-- campaign and membership-card settings (one row each per public account). The central service
-- database holds copies of these rows, replaced on each upload.

-- MsgType 1 text, 2 picture, 3 news, 4 link, 5 voice; Subscribe 1: sent when a customer starts
-- following the account. URL: the public address of the uploaded picture or voice file; Memo the
-- extension of that file, dot included.
CREATE TABLE WXMsgData (
    MsgID     VARCHAR(20) NOT NULL PRIMARY KEY,
    WXNo      VARCHAR(50),
    MsgName   VARCHAR(100),
    MsgType   SMALLINT DEFAULT 1,
    MTetx     TEXT,
    Tittle    VARCHAR(200),
    MUrl      VARCHAR(500),
    URL       VARCHAR(500),
    Subscribe SMALLINT DEFAULT 0,
    MPicture  {BLOB},
    MMusic    {BLOB},
    Memo      VARCHAR(20)
);

-- At most eight articles a message; NewsContent the article body as HTML, Picture its cover
-- (JPEG) and Memo the cover's extension; PicUrl the cover's public address, set by the upload.
CREATE TABLE WXNews (
    NewsNO      VARCHAR(20) NOT NULL PRIMARY KEY,
    MsgID       VARCHAR(20),
    WXNo        VARCHAR(50),
    Tittle      VARCHAR(200),
    Description VARCHAR(1000),
    NewsContent TEXT,
    Picture     {BLOB},
    Memo        VARCHAR(20),
    PicUrl      VARCHAR(500),
    URL         VARCHAR(500)
);
CREATE INDEX IX_WXNews_MsgID ON WXNews (MsgID);

-- ReciveCode: the keyword a customer sends; MsgID the reply message.
CREATE TABLE WXAutoReplay (
    WXAutoNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    WXNo       VARCHAR(50),
    ReciveCode VARCHAR(100),
    MsgID      VARCHAR(20)
);

CREATE TABLE QTVoucherSet (
    WXNo      VARCHAR(50),
    BeginCode VARCHAR(50),
    Amount    {DOUBLE},
    EndDate   {DATETIME},
    MsgID     VARCHAR(20)
);

-- SalesType one of 会员价消费, 累计积分折扣, 固定折扣, 积分兑换礼品; Discount (percent) only for 固定折扣.
CREATE TABLE QTWXVipSet (
    WXNo      VARCHAR(50),
    CardType  VARCHAR(50),
    SalesType VARCHAR(20),
    BeginDate {DATETIME},
    Discount  {DOUBLE},
    MsgID     VARCHAR(20)
);
