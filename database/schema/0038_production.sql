-- Production: master production plans (header only), processing orders with their material
-- lines, material takes and returns, production stock-in, and the tables of the requirement
-- consolidation and the MRP run. Goods documents keep lines (suffix Detail) and colour x size rows
-- (suffix DetailCS) keyed by OrderNo, SerialNo, ColorNo, SizeNo.

-- A plan to produce Quantity of one goods by FinishDate; ManuQuantity is what processing orders
-- cut from it hold, changed by relative updates only.
CREATE TABLE SCMPlan (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    Operator       VARCHAR(50),
    GoodsNo        VARCHAR(20),
    CKPrice        {DOUBLE} DEFAULT 0,
    Quantity       {DOUBLE} DEFAULT 0,
    FinishDate     {DATETIME},
    SaleORder      VARCHAR(20),
    SOQuantity     {DOUBLE} DEFAULT 0,
    ManuQuantity   {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    CheckFlag      SMALLINT DEFAULT 0,
    CheckMan       VARCHAR(50),
    CheckDate      {DATETIME},
    RedFlag        SMALLINT DEFAULT 0,
    RedMan         VARCHAR(50),
    RedDate        {DATETIME},
    HasRed         SMALLINT DEFAULT 0,
    StopFlag       SMALLINT DEFAULT 0
);
CREATE INDEX IX_SCMPlan_OrderDate ON SCMPlan (OrderDate);
CREATE INDEX IX_SCMPlan_GoodsNo ON SCMPlan (GoodsNo);

-- A processing order: Quantity of GoodsNo made by a workshop; its lines are the materials for the
-- whole order, TakeQuantity what takes less returns have issued against each.
CREATE TABLE SCManuOrder (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    Operator       VARCHAR(50),
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    GoodsNo        VARCHAR(20),
    CKPrice        {DOUBLE} DEFAULT 0,
    Quantity       {DOUBLE} DEFAULT 0,
    BeginDate      {DATETIME},
    EndDate        {DATETIME},
    MPlanOrderNo   VARCHAR(20),
    InStoreQty     {DOUBLE} DEFAULT 0,
    InAllFlag      SMALLINT DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    CheckFlag      SMALLINT DEFAULT 0,
    CheckMan       VARCHAR(50),
    CheckDate      {DATETIME},
    RedFlag        SMALLINT DEFAULT 0,
    RedMan         VARCHAR(50),
    RedDate        {DATETIME},
    HasRed         SMALLINT DEFAULT 0,
    StopFlag       SMALLINT DEFAULT 0
);
CREATE INDEX IX_SCManuOrder_OrderDate ON SCManuOrder (OrderDate);
CREATE INDEX IX_SCManuOrder_MPlanOrderNo ON SCManuOrder (MPlanOrderNo);
CREATE TABLE SCManuOrderDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    CKPrice        {DOUBLE} DEFAULT 0,
    Quantity       {DOUBLE} DEFAULT 0,
    TakeQuantity   {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_SCManuOrderDetail_GoodsNo ON SCManuOrderDetail (GoodsNo);

-- Material takes (out of the store) and returns (into it); a line may name a processing-order
-- line (RelatedOrderNo, OrderSerialNo).
CREATE TABLE SCTakeMaterial (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    StoreNo        VARCHAR(20),
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    CKAmount       {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    BillOrderNo    VARCHAR(20),
    CheckFlag      SMALLINT DEFAULT 0,
    CheckMan       VARCHAR(50),
    CheckDate      {DATETIME},
    RedFlag        SMALLINT DEFAULT 0,
    RedMan         VARCHAR(50),
    RedDate        {DATETIME},
    HasRed         SMALLINT DEFAULT 0,
    StopFlag       SMALLINT DEFAULT 0
);
CREATE INDEX IX_SCTakeMaterial_OrderDate ON SCTakeMaterial (OrderDate);
CREATE TABLE SCTakeMaterialDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    UnitQuantity   {DOUBLE},
    UnitRate       {DOUBLE} DEFAULT 1,
    UnitPrice      {DOUBLE},
    Unit           VARCHAR(20),
    MixUnit        VARCHAR(50),
    Price          {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    RelatedOrderNo VARCHAR(20),
    OrderSerialNo  INTEGER,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_SCTakeMaterialDetail_GoodsNo ON SCTakeMaterialDetail (GoodsNo);
CREATE INDEX IX_SCTakeMaterialDetail_Related ON SCTakeMaterialDetail (RelatedOrderNo, OrderSerialNo);
CREATE TABLE SCTakeMaterialDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);
CREATE TABLE SCReturnMaterial (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    StoreNo        VARCHAR(20),
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    CKAmount       {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    BillOrderNo    VARCHAR(20),
    CheckFlag      SMALLINT DEFAULT 0,
    CheckMan       VARCHAR(50),
    CheckDate      {DATETIME},
    RedFlag        SMALLINT DEFAULT 0,
    RedMan         VARCHAR(50),
    RedDate        {DATETIME},
    HasRed         SMALLINT DEFAULT 0,
    StopFlag       SMALLINT DEFAULT 0
);
CREATE INDEX IX_SCReturnMaterial_OrderDate ON SCReturnMaterial (OrderDate);
CREATE TABLE SCReturnMaterialDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    UnitQuantity   {DOUBLE},
    UnitRate       {DOUBLE} DEFAULT 1,
    UnitPrice      {DOUBLE},
    Unit           VARCHAR(20),
    MixUnit        VARCHAR(50),
    Price          {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    RelatedOrderNo VARCHAR(20),
    OrderSerialNo  INTEGER,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_SCReturnMaterialDetail_GoodsNo ON SCReturnMaterialDetail (GoodsNo);
CREATE INDEX IX_SCReturnMaterialDetail_Related ON SCReturnMaterialDetail (RelatedOrderNo, OrderSerialNo);
CREATE TABLE SCReturnMaterialDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

-- Production stock-in: finished goods of a workshop into one store at CKPrice. A line may name
-- the processing order it finishes (RelatedOrderNo), whose InStoreQty follows its approval.
CREATE TABLE SCInStoreOrder (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    StoreNo        VARCHAR(20),
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    Quantity       {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    BillOrderNo    VARCHAR(20),
    CheckFlag      SMALLINT DEFAULT 0,
    CheckMan       VARCHAR(50),
    CheckDate      {DATETIME},
    RedFlag        SMALLINT DEFAULT 0,
    RedMan         VARCHAR(50),
    RedDate        {DATETIME},
    HasRed         SMALLINT DEFAULT 0,
    StopFlag       SMALLINT DEFAULT 0
);
CREATE INDEX IX_SCInStoreOrder_OrderDate ON SCInStoreOrder (OrderDate);
CREATE TABLE SCInStoreOrderDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    UnitQuantity   {DOUBLE},
    UnitRate       {DOUBLE} DEFAULT 1,
    UnitPrice      {DOUBLE},
    Unit           VARCHAR(20),
    MixUnit        VARCHAR(50),
    Price          {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    RelatedOrderNo VARCHAR(20),
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_SCInStoreOrderDetail_GoodsNo ON SCInStoreOrderDetail (GoodsNo);
CREATE INDEX IX_SCInStoreOrderDetail_Related ON SCInStoreOrderDetail (RelatedOrderNo);
CREATE TABLE SCInStoreOrderDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

-- MRP runs: the planned lines recorded as requirements.
CREATE TABLE SCMrp (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    Operator       VARCHAR(50)
);
CREATE TABLE SCMrpDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    GoodsNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    OrderName      VARCHAR(50),
    BillOrderNo    VARCHAR(20),
    WorkDate       {DATETIME},
    InOutFlag      SMALLINT DEFAULT 0
);
CREATE INDEX IX_SCMrpDetail_OrderNo ON SCMrpDetail (OrderNo);

-- Projected stock of the requirement consolidation: IsZhengHe 0 the working run, 1 confirmed.
CREATE TABLE SCMrpPlanBala (
    GoodsNo        VARCHAR(20),
    WorkDate       {DATETIME},
    OrderName      VARCHAR(50),
    OrderNo        VARCHAR(20),
    IsZhengHe      SMALLINT DEFAULT 0,
    InOutFlag      SMALLINT DEFAULT 0,
    Quantity       {DOUBLE} DEFAULT 0,
    IsSafe         SMALLINT DEFAULT 0
);
CREATE INDEX IX_SCMrpPlanBala_GoodsNo ON SCMrpPlanBala (GoodsNo, IsZhengHe);

-- A sales-order line turned into a plan.
ALTER TABLE XSOrderDetail ADD COLUMN PlanFlag SMALLINT DEFAULT 0;

-- The all-documents view lists the production documents too, by the captions that open them; a
-- plan is worth its quantity at its cost price, a processing order stands under no store.
DROP VIEW V_JXCAllOrder;
CREATE VIEW V_JXCAllOrder AS
    SELECT OrderNo, '进货订单' AS OrderType, OrderDate, StoreNo, SupplierNo, CAST(NULL AS VARCHAR(20)) AS ClientNo,
           Amount, Operator, Memo, CheckFlag FROM JHOrder
    UNION ALL SELECT OrderNo, '进货退回单', OrderDate, StoreNo, SupplierNo, CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo,
           CheckFlag FROM JHReOrder
    UNION ALL SELECT OrderNo, CASE WHEN InOutTypeNo=2 THEN '采购退货出库单' ELSE '采购收货入库单' END, OrderDate, StoreNo,
           SupplierNo, CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CKJHCheck
    UNION ALL SELECT OrderNo, '采购付款单', OrderDate, CAST(NULL AS VARCHAR(20)), SupplierNo, CAST(NULL AS VARCHAR(20)), Amount,
           Operator, Memo, CheckFlag FROM JHPay
    UNION ALL SELECT OrderNo, '采购费用单', OrderDate, CAST(NULL AS VARCHAR(20)), SupplierNo, CAST(NULL AS VARCHAR(20)), Amount,
           Operator, Memo, CheckFlag FROM JHExpense
    UNION ALL SELECT OrderNo, '销售订单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), ClientNo, Amount, Operator, Memo,
           CheckFlag FROM XSOrder
    UNION ALL SELECT OrderNo, '销售退回单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), ClientNo, Amount, Operator, Memo,
           CheckFlag FROM XSReOrder
    UNION ALL SELECT OrderNo, CASE WHEN InOutTypeNo=2 THEN '销售退货入库单' ELSE '销售发货出库单' END, OrderDate, StoreNo,
           CAST(NULL AS VARCHAR(20)), ClientNo, Amount, Operator, Memo, CheckFlag FROM CKXSCheck
    UNION ALL SELECT OrderNo, '销售收款单', OrderDate, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), ClientNo, Amount,
           Operator, Memo, CheckFlag FROM XSReceive
    UNION ALL SELECT OrderNo, '销售费用单', OrderDate, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), ClientNo, Amount,
           Operator, Memo, CheckFlag FROM XSExpense
    UNION ALL SELECT OrderNo, '期初库存录入单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKInitStore
    UNION ALL SELECT OrderNo, '调拨单', OrderDate, OutStoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKMove
    UNION ALL SELECT OrderNo, '其他收发货单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKOtherInOut
    UNION ALL SELECT OrderNo, '组装单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKCombine
    UNION ALL SELECT OrderNo, '拆卸单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKDepart
    UNION ALL SELECT OrderNo, '报损单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM CKLose
    UNION ALL SELECT OrderNo, '盘点单(方法一)', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CKCheck
    UNION ALL SELECT OrderNo, '盘点单(方法二)', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CKWholeCheck
    UNION ALL SELECT OrderNo, '盘点数录入单(方法二)', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CKSaveCheck
    UNION ALL SELECT OrderNo, '主生产计划单', OrderDate, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), COALESCE(Quantity,0)*COALESCE(CKPrice,0), Operator, Memo, CheckFlag FROM SCMPlan
    UNION ALL SELECT OrderNo, '生产单', OrderDate, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM SCManuOrder
    UNION ALL SELECT OrderNo, '领料单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM SCTakeMaterial
    UNION ALL SELECT OrderNo, '退料单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM SCReturnMaterial
    UNION ALL SELECT OrderNo, '生产验收入库单', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), CKAmount, Operator, Memo, CheckFlag FROM SCInStoreOrder;
