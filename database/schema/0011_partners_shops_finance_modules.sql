-- The base lists of partners, company, finance and shops got their modules and query fields.
-- Its rows live in database/metadata/baseinfo.meta; the version stays, so that versions
-- run without a gap.
SELECT 1;
