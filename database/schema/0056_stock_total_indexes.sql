-- The stock total sums every approved line of each kind of stock document per goods. Each lines
-- table's index on GoodsNo also carries the document number and what is summed, so that the
-- embedded engine reads a kind's lines in goods order from the index alone, without a sort of
-- every line; the one-goods lookups the GoodsNo index served take it too. Each document table's
-- index on its number carries what the total reads of it for each line (approval, date, kind,
-- store, department, employee), so that a line finds them in the index.
DROP INDEX IX_CKJHCheckDetail_GoodsNo;
CREATE INDEX IX_CKJHCheckDetail_GoodsMoves ON CKJHCheckDetail (GoodsNo, OrderNo, StoreNo, Quantity, CKAmount);
DROP INDEX IX_CKXSCheckDetail_GoodsNo;
CREATE INDEX IX_CKXSCheckDetail_GoodsMoves ON CKXSCheckDetail (GoodsNo, OrderNo, StoreNo, Quantity, CKAmount);
DROP INDEX IX_CKMoveDetail_GoodsNo;
CREATE INDEX IX_CKMoveDetail_GoodsMoves ON CKMoveDetail (GoodsNo, OrderNo, Quantity, CKAmount);
DROP INDEX IX_CKOtherInOutDetail_GoodsNo;
CREATE INDEX IX_CKOtherInOutDetail_GoodsMoves ON CKOtherInOutDetail (GoodsNo, OrderNo, Quantity, CKAmount);
DROP INDEX IX_CKCombineDetail_GoodsNo;
CREATE INDEX IX_CKCombineDetail_GoodsMoves ON CKCombineDetail (GoodsNo, OrderNo, Quantity, CKAmount);
DROP INDEX IX_CKDepartDetail_GoodsNo;
CREATE INDEX IX_CKDepartDetail_GoodsMoves ON CKDepartDetail (GoodsNo, OrderNo, Quantity, CKAmount);
DROP INDEX IX_CKCheckDetail_GoodsNo;
CREATE INDEX IX_CKCheckDetail_GoodsMoves ON CKCheckDetail (GoodsNo, OrderNo, Quantity, CKAmount);
DROP INDEX IX_CKWholeCheckDetail_GoodsNo;
CREATE INDEX IX_CKWholeCheckDetail_GoodsMoves ON CKWholeCheckDetail (GoodsNo, OrderNo, Quantity, CKAmount);
DROP INDEX IX_CKInitStoreDetail_GoodsNo;
CREATE INDEX IX_CKInitStoreDetail_GoodsMoves ON CKInitStoreDetail (GoodsNo, OrderNo, Quantity, CKAmount);
DROP INDEX IX_SCReturnMaterialDetail_GoodsNo;
CREATE INDEX IX_SCReturnMaterialDetail_GoodsMoves ON SCReturnMaterialDetail (GoodsNo, OrderNo, Quantity, CKAmount);
DROP INDEX IX_SCInStoreOrderDetail_GoodsNo;
CREATE INDEX IX_SCInStoreOrderDetail_GoodsMoves ON SCInStoreOrderDetail (GoodsNo, OrderNo, Quantity, CKAmount);
DROP INDEX IX_SCTakeMaterialDetail_GoodsNo;
CREATE INDEX IX_SCTakeMaterialDetail_GoodsMoves ON SCTakeMaterialDetail (GoodsNo, OrderNo, Quantity, CKAmount);
DROP INDEX IX_CKLoseDetail_GoodsNo;
CREATE INDEX IX_CKLoseDetail_GoodsMoves ON CKLoseDetail (GoodsNo, OrderNo, Quantity, CKAmount);
CREATE INDEX IX_CKJHCheck_Moves ON CKJHCheck (OrderNo, CheckFlag, OrderDate, InOutTypeNo, StoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_CKXSCheck_Moves ON CKXSCheck (OrderNo, CheckFlag, OrderDate, InOutTypeNo, StoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_CKMove_Moves ON CKMove (OrderNo, CheckFlag, OrderDate, OutStoreNo, InStoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_CKOtherInOut_Moves ON CKOtherInOut (OrderNo, CheckFlag, OrderDate, InOutFlag, StoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_CKCombine_Moves ON CKCombine (OrderNo, CheckFlag, OrderDate, StoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_CKDepart_Moves ON CKDepart (OrderNo, CheckFlag, OrderDate, StoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_CKCheck_Moves ON CKCheck (OrderNo, CheckFlag, OrderDate, StoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_CKWholeCheck_Moves ON CKWholeCheck (OrderNo, CheckFlag, OrderDate, StoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_CKInitStore_Moves ON CKInitStore (OrderNo, CheckFlag, OrderDate, StoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_SCReturnMaterial_Moves ON SCReturnMaterial (OrderNo, CheckFlag, OrderDate, StoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_SCInStoreOrder_Moves ON SCInStoreOrder (OrderNo, CheckFlag, OrderDate, StoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_SCTakeMaterial_Moves ON SCTakeMaterial (OrderNo, CheckFlag, OrderDate, StoreNo, DepartmentNo, EmployeeNo);
CREATE INDEX IX_CKLose_Moves ON CKLose (OrderNo, CheckFlag, OrderDate, StoreNo, DepartmentNo, EmployeeNo);
