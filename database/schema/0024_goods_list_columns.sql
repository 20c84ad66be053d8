-- The goods list reads only the columns its grid shows, and the goods editor reads its record
-- through its own module SQL ("SQLGoodsEdit"). Both arrive with the module SQL store, which the
-- upgrade reloads whole (columns a module no longer ships go with it); this version only makes
-- existing account sets take the upgrade.
SELECT 1;
