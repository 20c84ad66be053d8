-- The notice board and the memo book got their modules and query fields.
-- Its rows live in database/metadata/tools.meta; the version stays, so that versions
-- run without a gap.
SELECT 1;
