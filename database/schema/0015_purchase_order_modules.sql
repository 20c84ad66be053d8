-- The purchase order window got its rights group, module and picker query fields.
-- Its rows live in database/metadata/purchase_order.meta; the version stays, so that versions
-- run without a gap.
SELECT 1;
