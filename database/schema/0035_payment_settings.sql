-- Merchant settings of the QR payments the tills take through the payment middle service, one
-- row per kind (WTType 0 WeChat Pay, 1 Alipay); maintained by the back office.
CREATE TABLE WXPaySet (
    WTType     SMALLINT DEFAULT 0,
    WXUrl      VARCHAR(300),
    AppID      VARCHAR(100),
    MachID     VARCHAR(100),
    PartnerKey VARCHAR(100),
    barW       VARCHAR(10),
    barH       VARCHAR(10)
);
