-- The goods, colour and size lists and the SKU barcode window got their modules and fields.
-- Its rows live in database/metadata/goods.meta; the version stays, so that versions
-- run without a gap.
SELECT 1;
