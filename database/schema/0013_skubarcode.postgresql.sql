-- The SKU barcode rule inside SQL, twin of the C++ rule the embedded engine registers: the goods
-- barcode (its code when empty) followed by the codes the goods uses; BarcodeType 1 (0 or Null:
-- unset) puts the colour first, any other the size. An empty base gives ''.
CREATE OR REPLACE FUNCTION F_ComposeSkuBarcode(text, text, text, text, integer, integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN COALESCE(NULLIF($1, ''), $2, '') = '' THEN ''
           ELSE COALESCE(NULLIF($1, ''), $2) ||
                CASE COALESCE($5, 0)
                    WHEN 3 THEN CASE WHEN COALESCE($6, 0) IN (0, 1) THEN COALESCE($3, '') || COALESCE($4, '')
                                     ELSE COALESCE($4, '') || COALESCE($3, '') END
                    WHEN 2 THEN COALESCE($4, '')
                    WHEN 1 THEN COALESCE($3, '')
                    ELSE '' END
           END
$$;

-- The barcode of one variant (goods, colour, size) from their rows; Null for an unknown goods.
CREATE OR REPLACE FUNCTION F_CreateBarCode(text, text, text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT F_ComposeSkuBarcode(g.BarCode, g.GoodsCode, (SELECT ColorCode FROM JBColor WHERE ColorNo = $2),
                               (SELECT SizeCode FROM JBSize WHERE SizeNo = $3), g.CSOptions, g.BarcodeType)
    FROM JBGoods g WHERE g.GoodsNo = $1
$$;
