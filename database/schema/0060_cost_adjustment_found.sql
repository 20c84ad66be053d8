-- The goods' cost a cost adjustment's approval found and the one it left, on each of its lines:
-- its un-approval puts back the cost found, not the one the line was entered at (CKOPrice), which
-- another approval may have moved since.
ALTER TABLE CKAdjustPcDetail ADD COLUMN CostFound {DOUBLE};
ALTER TABLE CKAdjustPcDetail ADD COLUMN CostLeft {DOUBLE};
