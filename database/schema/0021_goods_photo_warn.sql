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

INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES
    ('JBGoodsPhoto', '商品图片', 1, 0, 0),
    ('JBWarnQty', '库存上下限', 1, 0, 0);

INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('200101', '2000', 'frmGoodsPhoto', '图片管理', 1),
    ('200102', '2000', 'frmSetWarn', '设置库存上下限', 1);

INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmGoodsPhoto', 'b.GoodsCode', '商品编号', 1, 1, 0),
    ('frmGoodsPhoto', 'b.GoodsName', '商品名称', 1, 1, 0),
    ('frmGoodsPhoto', 'c.ColorCode', '颜色编号', 1, 1, 0),
    ('frmGoodsPhoto', 'c.ColorName', '颜色名称', 1, 1, 0),
    ('frmSetWarn', 'GoodsCode', '商品编号', 1, 1, 0),
    ('frmSetWarn', 'GoodsName', '商品名称', 1, 1, 0),
    ('frmSetWarn', 'StoreName', '仓库名称', 1, 1, 0),
    ('frmSetWarn', 'AutoCode', '商品类别', 4, 21, 0);
