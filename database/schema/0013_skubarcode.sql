-- SQL functions of the SKU barcode rule, F_ComposeSkuBarcode and F_CreateBarCode: the embedded
-- engine registers them in C++ on every connection, so this engine needs no statement here.
SELECT 1;
