-- Warehouse documents: opening stock, transfer, other receipt and issue, assembly and
-- disassembly, loss and the two stocktaking methods. Each has a header, lines (suffix Detail)
-- and colour x size rows (suffix DetailCS) keyed by OrderNo, SerialNo, ColorNo, SizeNo.

-- Opening stock of a store: what it holds when the account set starts.
CREATE TABLE CKInitStore (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    StoreNo        VARCHAR(20),
    CKAmount       {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RecordCount    INTEGER DEFAULT 0,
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
CREATE INDEX IX_CKInitStore_OrderDate ON CKInitStore (OrderDate);
CREATE INDEX IX_CKInitStore_StoreNo ON CKInitStore (StoreNo);
CREATE TABLE CKInitStoreDetail (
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
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CKInitStoreDetail_GoodsNo ON CKInitStoreDetail (GoodsNo);
CREATE TABLE CKInitStoreDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

-- Transfers: the out-store issues, the in-store receives, under one number.
CREATE TABLE CKMove (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    OutStoreNo     VARCHAR(20),
    InStoreNo      VARCHAR(20),
    CKAmount       {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RecordCount    INTEGER DEFAULT 0,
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
CREATE INDEX IX_CKMove_OrderDate ON CKMove (OrderDate);
CREATE TABLE CKMoveDetail (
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
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CKMoveDetail_GoodsNo ON CKMoveDetail (GoodsNo);
CREATE TABLE CKMoveDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

-- Other receipts and issues: InOutFlag 0 receipt, 1 issue; InOutTypeNo a JBSTInOutType.
CREATE TABLE CKOtherInOut (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    StoreNo        VARCHAR(20),
    InOutFlag      SMALLINT DEFAULT 0,
    InOutTypeNo    INTEGER,
    CKAmount       {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RecordCount    INTEGER DEFAULT 0,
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
CREATE INDEX IX_CKOtherInOut_OrderDate ON CKOtherInOut (OrderDate);
CREATE INDEX IX_CKOtherInOut_StoreNo ON CKOtherInOut (StoreNo);
CREATE TABLE CKOtherInOutDetail (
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
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CKOtherInOutDetail_GoodsNo ON CKOtherInOutDetail (GoodsNo);
CREATE TABLE CKOtherInOutDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

-- Assembly: the components of the lines become Quantity units of the header's goods.
CREATE TABLE CKCombine (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    StoreNo        VARCHAR(20),
    GoodsNo        VARCHAR(20),
    ColorNo        VARCHAR(20),
    SizeNo         VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RecordCount    INTEGER DEFAULT 0,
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
CREATE INDEX IX_CKCombine_OrderDate ON CKCombine (OrderDate);
CREATE INDEX IX_CKCombine_StoreNo ON CKCombine (StoreNo);
CREATE TABLE CKCombineDetail (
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
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CKCombineDetail_GoodsNo ON CKCombineDetail (GoodsNo);
CREATE TABLE CKCombineDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

-- Disassembly: Quantity units of the header's goods become the components of the lines.
CREATE TABLE CKDepart (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    StoreNo        VARCHAR(20),
    GoodsNo        VARCHAR(20),
    ColorNo        VARCHAR(20),
    SizeNo         VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RecordCount    INTEGER DEFAULT 0,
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
CREATE INDEX IX_CKDepart_OrderDate ON CKDepart (OrderDate);
CREATE INDEX IX_CKDepart_StoreNo ON CKDepart (StoreNo);
CREATE TABLE CKDepartDetail (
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
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CKDepartDetail_GoodsNo ON CKDepartDetail (GoodsNo);
CREATE TABLE CKDepartDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

-- Losses written off a store; CKCurrStore.LoseQty accumulates them.
CREATE TABLE CKLose (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    StoreNo        VARCHAR(20),
    CKAmount       {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RecordCount    INTEGER DEFAULT 0,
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
CREATE INDEX IX_CKLose_OrderDate ON CKLose (OrderDate);
CREATE INDEX IX_CKLose_StoreNo ON CKLose (StoreNo);
CREATE TABLE CKLoseDetail (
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
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CKLoseDetail_GoodsNo ON CKLoseDetail (GoodsNo);
CREATE TABLE CKLoseDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

-- Stocktaking, method one: book (AccountQuantity), counted (RealQuantity) and their
-- difference (Quantity) per line and per colour x size row; BeginTime is the last save's server time.
CREATE TABLE CKCheck (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    StoreNo        VARCHAR(20),
    BeginTime      VARCHAR(20),
    EndTime        VARCHAR(20),
    CKAmount       {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RecordCount    INTEGER DEFAULT 0,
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
CREATE INDEX IX_CKCheck_OrderDate ON CKCheck (OrderDate);
CREATE INDEX IX_CKCheck_StoreNo ON CKCheck (StoreNo);
CREATE TABLE CKCheckDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    AccountQuantity {DOUBLE} DEFAULT 0,
    RealQuantity   {DOUBLE} DEFAULT 0,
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
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CKCheckDetail_GoodsNo ON CKCheckDetail (GoodsNo);
CREATE TABLE CKCheckDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    AccountQuantity {DOUBLE} DEFAULT 0,
    RealQuantity   {DOUBLE} DEFAULT 0,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

-- Stocktaking, method two: the whole-store count, loaded from the store's stock, whose
-- counted quantities are summed from its approved count entries (CKSaveCheck).
CREATE TABLE CKWholeCheck (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    StoreNo        VARCHAR(20),
    BeginTime      VARCHAR(20),
    EndTime        VARCHAR(20),
    CKAmount       {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RecordCount    INTEGER DEFAULT 0,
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
CREATE INDEX IX_CKWholeCheck_OrderDate ON CKWholeCheck (OrderDate);
CREATE INDEX IX_CKWholeCheck_StoreNo ON CKWholeCheck (StoreNo);
CREATE TABLE CKWholeCheckDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    GoodsCode      VARCHAR(50),
    GoodsName      VARCHAR(100),
    BarCode        VARCHAR(50),
    Model          VARCHAR(100),
    BaseUnit       VARCHAR(20),
    SmallUnit      VARCHAR(20),
    BigUnit        VARCHAR(20),
    BigUnitQty     {DOUBLE},
    ProduceArea    VARCHAR(100),
    ProduceName    VARCHAR(100),
    CSOptions      SMALLINT DEFAULT 0,
    AccountQuantity {DOUBLE} DEFAULT 0,
    RealQuantity   {DOUBLE} DEFAULT 0,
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
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CKWholeCheckDetail_GoodsNo ON CKWholeCheckDetail (GoodsNo);
CREATE TABLE CKWholeCheckDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    AccountQuantity {DOUBLE} DEFAULT 0,
    RealQuantity   {DOUBLE} DEFAULT 0,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

-- Count entries of method two: counted goods of one whole-store count (WholeOrderNo).
CREATE TABLE CKSaveCheck (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    WholeOrderNo   VARCHAR(20),
    StoreNo        VARCHAR(20),
    CKAmount       {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RecordCount    INTEGER DEFAULT 0,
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
CREATE INDEX IX_CKSaveCheck_OrderDate ON CKSaveCheck (OrderDate);
CREATE INDEX IX_CKSaveCheck_StoreNo ON CKSaveCheck (StoreNo);
CREATE TABLE CKSaveCheckDetail (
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
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_CKSaveCheckDetail_GoodsNo ON CKSaveCheckDetail (GoodsNo);
CREATE TABLE CKSaveCheckDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

CREATE INDEX IX_CKSaveCheck_WholeOrderNo ON CKSaveCheck (WholeOrderNo);

-- The all-documents view lists the warehouse documents too, by the captions that open them; a
-- transfer stands under its out-store.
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
    UNION ALL SELECT OrderNo, '盘点数录入单(方法二)', OrderDate, StoreNo, CAST(NULL AS VARCHAR(20)), CAST(NULL AS VARCHAR(20)), Amount, Operator, Memo, CheckFlag FROM CKSaveCheck;
