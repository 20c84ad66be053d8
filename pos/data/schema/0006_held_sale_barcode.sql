-- A suspended sale keeps the barcode each line was scanned by: resumed, its lines show it again
-- instead of the goods' main code.
ALTER TABLE QTHalSaleOrderDetail ADD COLUMN BarCode VARCHAR(50);
