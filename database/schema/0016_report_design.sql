-- The shared print templates got the pseudo-module that allows designing them.
-- Its rows live in database/metadata/system.meta; the version stays, so that versions
-- run without a gap.
SELECT 1;
