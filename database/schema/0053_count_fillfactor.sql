-- Room on each page of a whole-store count's lines and cells, which its summary, approval and
-- un-approval rewrite row by row: the server engine then writes the new row version beside the
-- old one without touching the indexes. The embedded engine rewrites rows in place.
SELECT 1;
