-- The goods list reads only the columns its grid shows, and the goods editor reads its record
-- through its own module SQL ("SQLGoodsEdit"). Both texts arrive with the program's module SQL
-- (new account sets) and with the upgrade package's system metadata (existing account sets,
-- which this version makes take the upgrade). The list's column rows of the columns it no
-- longer reads go here.
DELETE FROM XTSqlField WHERE DataNo = 'SQLGoods'
    AND SqFieldName IN ('GoodsTypeNo', 'AutoCode', 'BrandNo', 'CSOptions', 'CGroupNo', 'SGroupNo', 'BarcodeType');
