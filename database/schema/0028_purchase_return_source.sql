-- A purchase return names the purchase order it was taken from, with the order's discount and
-- tax rate; warehouse return-outs and their pickers show it.
ALTER TABLE JHReOrder ADD COLUMN ReturnOrderNo VARCHAR(20);
ALTER TABLE JHReOrder ADD COLUMN Discount {DOUBLE} DEFAULT 100;
ALTER TABLE JHReOrder ADD COLUMN TaxRate {DOUBLE} DEFAULT 0;
CREATE INDEX IX_JHReOrder_ReturnOrderNo ON JHReOrder (ReturnOrderNo);
