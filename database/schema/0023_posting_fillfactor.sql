-- Room on each page of the tables that approvals update row by row (stock, cost, fulfilled
-- quantities): the server engine then writes the new row version beside the old one without
-- touching the indexes. The embedded engine rewrites rows in place and needs nothing here.
SELECT 1;
