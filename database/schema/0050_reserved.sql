-- Held for a migration built alongside: the schema loader drops this file once a migration of
-- the same number is in the tree.
SELECT 1;
