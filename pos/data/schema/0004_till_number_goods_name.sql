-- The till's own number, drawn from the account set once (PosNo empty: not drawn yet); it is
-- part of PreNo from then on.
ALTER TABLE QTBill ADD COLUMN PosNo INTEGER;

-- The goods search looks for the exact name together with the codes.
CREATE INDEX IX_JBGoods_GoodsName ON JBGoods (GoodsName);
