-- The goods list is ordered by its codes under the pinyin collation. An index in that order lets
-- both engines read the goods as listed instead of sorting every code through the collation, and
-- the engine keeps it right whoever writes a code.
CREATE INDEX IX_JBGoods_GoodsCodePinyin ON JBGoods (GoodsCode COLLATE PINYIN);
