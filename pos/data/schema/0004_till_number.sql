-- The till's own number, drawn from the account set once (PosNo empty: not drawn yet); it is
-- part of PreNo from then on.
ALTER TABLE QTBill ADD COLUMN PosNo INTEGER;
