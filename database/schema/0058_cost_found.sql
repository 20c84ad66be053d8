-- The goods' cost an approval found and the one it left, on each line of the documents whose
-- approval moves the cost: the un-approval puts back what the approval found, also where the
-- stock went through zero in between.
ALTER TABLE CKJHCheckDetail ADD COLUMN CostFound {DOUBLE};
ALTER TABLE CKJHCheckDetail ADD COLUMN CostLeft {DOUBLE};
ALTER TABLE JHReOrderDetail ADD COLUMN CostFound {DOUBLE};
ALTER TABLE JHReOrderDetail ADD COLUMN CostLeft {DOUBLE};
ALTER TABLE CKInitStoreDetail ADD COLUMN CostFound {DOUBLE};
ALTER TABLE CKInitStoreDetail ADD COLUMN CostLeft {DOUBLE};
ALTER TABLE SCInStoreOrderDetail ADD COLUMN CostFound {DOUBLE};
ALTER TABLE SCInStoreOrderDetail ADD COLUMN CostLeft {DOUBLE};
ALTER TABLE CKCombine ADD COLUMN CostFound {DOUBLE};
ALTER TABLE CKCombine ADD COLUMN CostLeft {DOUBLE};
