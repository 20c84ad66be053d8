-- Goods photos, one picture (JPEG) per goods and colour of its colour group, and the lower and
-- upper stock limits of every colour x size variant of every goods in every store. The rows are
-- completed by their windows: empty photo rows, limits seeded from the goods' own.

CREATE TABLE JBGoodsPhoto (
    GoodsNo VARCHAR(20) NOT NULL,
    ColorNo VARCHAR(20) NOT NULL,
    Picture {BLOB},
    PRIMARY KEY (GoodsNo, ColorNo)
);

CREATE TABLE JBWarnQty (
    GoodsNo    VARCHAR(20) NOT NULL,
    StoreNo    VARCHAR(20) NOT NULL,
    ColorNo    VARCHAR(20) NOT NULL,
    SizeNo     VARCHAR(20) NOT NULL,
    MinStorage {DOUBLE} DEFAULT 0,
    MaxStorage {DOUBLE} DEFAULT 0,
    PRIMARY KEY (GoodsNo, StoreNo, ColorNo, SizeNo)
);
CREATE INDEX IX_JBWarnQty_StoreNo ON JBWarnQty (StoreNo);

