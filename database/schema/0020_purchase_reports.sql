-- The purchase-order reports got their rights group, modules and query fields.
-- Its rows live in database/metadata/purchase_reports.meta; the version stays, so that versions
-- run without a gap.
SELECT 1;
