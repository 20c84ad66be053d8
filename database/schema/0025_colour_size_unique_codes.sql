-- A colour or size code is a part of composed SKU barcodes: two colours (or sizes) with one code
-- would give two SKUs one barcode. The codes are unique.
DROP INDEX IX_JBColor_ColorCode;
DROP INDEX IX_JBSize_SizeCode;
CREATE UNIQUE INDEX IX_JBColor_ColorCode ON JBColor (ColorCode);
CREATE UNIQUE INDEX IX_JBSize_SizeCode ON JBSize (SizeCode);
