-- Documents of purchasing, sales and settlement: purchase and sales orders, the warehouse
-- receipts and deliveries, payments and receipts their approval generates, and the purchase and
-- sales expenses. Every kind has a header, lines (suffix Detail) and, for goods documents, colour x
-- size rows (suffix DetailCS) keyed by OrderNo, SerialNo, ColorNo, SizeNo. Quantities and amounts
-- are doubles; keys are text.

CREATE TABLE JHOrder (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    SupplierNo     VARCHAR(20),
    StoreNo        VARCHAR(20),
    DeliveryDate   {DATETIME},
    SettleTypeFlag SMALLINT DEFAULT 0,
    PreAmount      {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    BuyAmount      {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    FinishFlag     SMALLINT DEFAULT 0,
    CollateType    SMALLINT DEFAULT 0,
    CKJHCheckOrderNO VARCHAR(20),
    JHPayOrderNO   VARCHAR(20),
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RePayType      VARCHAR(20),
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
CREATE INDEX IX_JHOrder_BillOrderNo ON JHOrder (BillOrderNo);
CREATE INDEX IX_JHOrder_OrderDate ON JHOrder (OrderDate);

CREATE TABLE JHOrderDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    StoreNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    UnitQuantity   {DOUBLE},
    UnitRate       {DOUBLE} DEFAULT 1,
    UnitPrice      {DOUBLE},
    Unit           VARCHAR(20),
    MixUnit        VARCHAR(50),
    OrigPrice      {DOUBLE} DEFAULT 0,
    Discount       {DOUBLE} DEFAULT 100,
    Price          {DOUBLE} DEFAULT 0,
    BuyAmount      {DOUBLE} DEFAULT 0,
    TaxRate        {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    InStoreQty     {DOUBLE} DEFAULT 0,
    ReturnQty      {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);

CREATE TABLE JHOrderDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    InStoreQty     {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

CREATE TABLE XSOrder (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    ClientNo       VARCHAR(20),
    StoreNo        VARCHAR(20),
    DeliveryDate   {DATETIME},
    SettleTypeFlag SMALLINT DEFAULT 0,
    PreAmount      {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    SaleAmount     {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    FinishFlag     SMALLINT DEFAULT 0,
    CollateType    SMALLINT DEFAULT 0,
    CKXSCheckOrderNO VARCHAR(20),
    XSReceiveOrderNO VARCHAR(20),
    Address        VARCHAR(200),
    SendAddress    VARCHAR(200),
    TelePhone      VARCHAR(50),
    LinkMan        VARCHAR(50),
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RePayType      VARCHAR(20),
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
CREATE INDEX IX_XSOrder_BillOrderNo ON XSOrder (BillOrderNo);
CREATE INDEX IX_XSOrder_OrderDate ON XSOrder (OrderDate);

CREATE TABLE XSOrderDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    StoreNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    UnitQuantity   {DOUBLE},
    UnitRate       {DOUBLE} DEFAULT 1,
    UnitPrice      {DOUBLE},
    Unit           VARCHAR(20),
    MixUnit        VARCHAR(50),
    OrigPrice      {DOUBLE} DEFAULT 0,
    Discount       {DOUBLE} DEFAULT 100,
    Price          {DOUBLE} DEFAULT 0,
    SaleAmount     {DOUBLE} DEFAULT 0,
    TaxRate        {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    OutStoreQty    {DOUBLE} DEFAULT 0,
    ReturnQty      {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);

CREATE TABLE XSOrderDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    OutStoreQty    {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

CREATE TABLE CKJHCheck (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    SupplierNo     VARCHAR(20),
    StoreNo        VARCHAR(20),
    InOutTypeNo    SMALLINT DEFAULT 1,
    Amount         {DOUBLE} DEFAULT 0,
    BuyAmount      {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    PayAmount      {DOUBLE} DEFAULT 0,
    AdjustAmount   {DOUBLE} DEFAULT 0,
    PatchAmount    {DOUBLE} DEFAULT 0,
    ThisPayAmount  {DOUBLE} DEFAULT 0,
    ThisAdjAmount  {DOUBLE} DEFAULT 0,
    OrderPreAmt    {DOUBLE} DEFAULT 0,
    CollateType    SMALLINT DEFAULT 0,
    JHPayOrderNO   VARCHAR(20),
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RePayType      VARCHAR(20),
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
CREATE INDEX IX_CKJHCheck_BillOrderNo ON CKJHCheck (BillOrderNo);
CREATE INDEX IX_CKJHCheck_OrderDate ON CKJHCheck (OrderDate);

CREATE TABLE CKJHCheckDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    StoreNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    UnitQuantity   {DOUBLE},
    UnitRate       {DOUBLE} DEFAULT 1,
    UnitPrice      {DOUBLE},
    Unit           VARCHAR(20),
    MixUnit        VARCHAR(50),
    OrigPrice      {DOUBLE} DEFAULT 0,
    Discount       {DOUBLE} DEFAULT 100,
    Price          {DOUBLE} DEFAULT 0,
    BuyAmount      {DOUBLE} DEFAULT 0,
    TaxRate        {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    PatchPrice     {DOUBLE} DEFAULT 0,
    PatchAmount    {DOUBLE} DEFAULT 0,
    RelatedOrderNo VARCHAR(20),
    OrderSerialNo  INTEGER,
    ReturnQty      {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);

CREATE INDEX IX_CKJHCheckDetail_Related ON CKJHCheckDetail (RelatedOrderNo, OrderSerialNo);

CREATE TABLE CKJHCheckDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

CREATE TABLE CKXSCheck (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    ClientNo       VARCHAR(20),
    StoreNo        VARCHAR(20),
    InOutTypeNo    SMALLINT DEFAULT 1,
    Amount         {DOUBLE} DEFAULT 0,
    SaleAmount     {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    PayAmount      {DOUBLE} DEFAULT 0,
    AdjustAmount   {DOUBLE} DEFAULT 0,
    PatchAmount    {DOUBLE} DEFAULT 0,
    ThisPayAmount  {DOUBLE} DEFAULT 0,
    ThisAdjAmount  {DOUBLE} DEFAULT 0,
    OrderPreAmt    {DOUBLE} DEFAULT 0,
    CollateType    SMALLINT DEFAULT 0,
    XSReceiveOrderNO VARCHAR(20),
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RePayType      VARCHAR(20),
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
CREATE INDEX IX_CKXSCheck_BillOrderNo ON CKXSCheck (BillOrderNo);
CREATE INDEX IX_CKXSCheck_OrderDate ON CKXSCheck (OrderDate);

CREATE TABLE CKXSCheckDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    StoreNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    UnitQuantity   {DOUBLE},
    UnitRate       {DOUBLE} DEFAULT 1,
    UnitPrice      {DOUBLE},
    Unit           VARCHAR(20),
    MixUnit        VARCHAR(50),
    OrigPrice      {DOUBLE} DEFAULT 0,
    Discount       {DOUBLE} DEFAULT 100,
    Price          {DOUBLE} DEFAULT 0,
    SaleAmount     {DOUBLE} DEFAULT 0,
    TaxRate        {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    PatchPrice     {DOUBLE} DEFAULT 0,
    PatchAmount    {DOUBLE} DEFAULT 0,
    RelatedOrderNo VARCHAR(20),
    OrderSerialNo  INTEGER,
    ReturnQty      {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);

CREATE INDEX IX_CKXSCheckDetail_Related ON CKXSCheckDetail (RelatedOrderNo, OrderSerialNo);

CREATE TABLE CKXSCheckDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

CREATE TABLE JHPay (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    SupplierNo     VARCHAR(20),
    PayType        SMALLINT DEFAULT 1,
    LastAmount     {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    AdjustAmount   {DOUBLE} DEFAULT 0,
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RePayType      VARCHAR(20),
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
CREATE INDEX IX_JHPay_BillOrderNo ON JHPay (BillOrderNo);
CREATE INDEX IX_JHPay_OrderDate ON JHPay (OrderDate);

CREATE TABLE JHPayDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    PayOrderNo     VARCHAR(20),
    TableType      SMALLINT DEFAULT 1,
    NowCollated    {DOUBLE} DEFAULT 0,
    Adjust         {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_JHPayDetail_PayOrderNo ON JHPayDetail (PayOrderNo);

CREATE TABLE XSReceive (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    ClientNo       VARCHAR(20),
    PayType        SMALLINT DEFAULT 1,
    LastAmount     {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    AdjustAmount   {DOUBLE} DEFAULT 0,
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RePayType      VARCHAR(20),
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
CREATE INDEX IX_XSReceive_BillOrderNo ON XSReceive (BillOrderNo);
CREATE INDEX IX_XSReceive_OrderDate ON XSReceive (OrderDate);

CREATE TABLE XSReceiveDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    PayOrderNo     VARCHAR(20),
    TableType      SMALLINT DEFAULT 1,
    NowCollated    {DOUBLE} DEFAULT 0,
    Adjust         {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_XSReceiveDetail_PayOrderNo ON XSReceiveDetail (PayOrderNo);

CREATE TABLE JHExpense (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    SupplierNo     VARCHAR(20),
    ExpenseType    VARCHAR(20),
    Amount         {DOUBLE} DEFAULT 0,
    PayAmount      {DOUBLE} DEFAULT 0,
    AdjustAmount   {DOUBLE} DEFAULT 0,
    PatchAmount    {DOUBLE} DEFAULT 0,
    ThisPayAmount  {DOUBLE} DEFAULT 0,
    ThisAdjAmount  {DOUBLE} DEFAULT 0,
    CollateType    SMALLINT DEFAULT 0,
    RelateOrderNo  VARCHAR(20),
    JHPayOrderNO   VARCHAR(20),
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RePayType      VARCHAR(20),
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
CREATE INDEX IX_JHExpense_BillOrderNo ON JHExpense (BillOrderNo);
CREATE INDEX IX_JHExpense_OrderDate ON JHExpense (OrderDate);

CREATE TABLE JHExpenseDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ExpenseNo      VARCHAR(20),
    Amount         {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);

CREATE TABLE XSExpense (
    OrderNo        VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate      {DATETIME},
    ClientNo       VARCHAR(20),
    ExpenseType    VARCHAR(20),
    Amount         {DOUBLE} DEFAULT 0,
    PayAmount      {DOUBLE} DEFAULT 0,
    AdjustAmount   {DOUBLE} DEFAULT 0,
    PatchAmount    {DOUBLE} DEFAULT 0,
    ThisPayAmount  {DOUBLE} DEFAULT 0,
    ThisAdjAmount  {DOUBLE} DEFAULT 0,
    CollateType    SMALLINT DEFAULT 0,
    RelateOrderNo  VARCHAR(20),
    XSReceiveOrderNO VARCHAR(20),
    DepartmentNo   VARCHAR(20),
    EmployeeNo     VARCHAR(20),
    Operator       VARCHAR(50),
    RePayType      VARCHAR(20),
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
CREATE INDEX IX_XSExpense_BillOrderNo ON XSExpense (BillOrderNo);
CREATE INDEX IX_XSExpense_OrderDate ON XSExpense (OrderDate);

CREATE TABLE XSExpenseDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ExpenseNo      VARCHAR(20),
    Amount         {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);

-- Purchase and sales returns: lines name the order line they return (RelateOrderNo,
-- OrderSerialNo); InStoreQty counts what the warehouse documents made from them have moved.
CREATE TABLE JHReOrder (
    OrderNo          VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate        {DATETIME},
    SupplierNo       VARCHAR(20),
    StoreNo          VARCHAR(20),
    SettleTypeFlag   SMALLINT DEFAULT 0,
    PreAmount        {DOUBLE} DEFAULT 0,
    Amount           {DOUBLE} DEFAULT 0,
    BuyAmount        {DOUBLE} DEFAULT 0,
    TaxAmount        {DOUBLE} DEFAULT 0,
    FinishFlag       SMALLINT DEFAULT 0,
    CKJHCheckOrderNO VARCHAR(20),
    JHPayOrderNO     VARCHAR(20),
    DepartmentNo     VARCHAR(20),
    EmployeeNo       VARCHAR(20),
    Operator         VARCHAR(50),
    RePayType        VARCHAR(20),
    RecordCount      INTEGER DEFAULT 0,
    Memo             VARCHAR(200),
    BillOrderNo      VARCHAR(20),
    CheckFlag        SMALLINT DEFAULT 0,
    CheckMan         VARCHAR(50),
    CheckDate        {DATETIME},
    RedFlag          SMALLINT DEFAULT 0,
    RedMan           VARCHAR(50),
    RedDate          {DATETIME},
    HasRed           SMALLINT DEFAULT 0,
    StopFlag         SMALLINT DEFAULT 0
);
CREATE INDEX IX_JHReOrder_BillOrderNo ON JHReOrder (BillOrderNo);

CREATE TABLE JHReOrderDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    StoreNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    UnitQuantity   {DOUBLE},
    UnitRate       {DOUBLE} DEFAULT 1,
    UnitPrice      {DOUBLE},
    Unit           VARCHAR(20),
    MixUnit        VARCHAR(50),
    OrigPrice      {DOUBLE} DEFAULT 0,
    Discount       {DOUBLE} DEFAULT 100,
    Price          {DOUBLE} DEFAULT 0,
    BuyAmount      {DOUBLE} DEFAULT 0,
    TaxRate        {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    RelateOrderNo  VARCHAR(20),
    OrderSerialNo  INTEGER,
    InStoreQty     {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_JHReOrderDetail_Relate ON JHReOrderDetail (RelateOrderNo, OrderSerialNo);
CREATE TABLE JHReOrderDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    InStoreQty     {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

CREATE TABLE XSReOrder (
    OrderNo          VARCHAR(20) NOT NULL PRIMARY KEY,
    OrderDate        {DATETIME},
    ClientNo         VARCHAR(20),
    StoreNo          VARCHAR(20),
    SettleTypeFlag   SMALLINT DEFAULT 0,
    PreAmount        {DOUBLE} DEFAULT 0,
    Amount           {DOUBLE} DEFAULT 0,
    SaleAmount       {DOUBLE} DEFAULT 0,
    TaxAmount        {DOUBLE} DEFAULT 0,
    FinishFlag       SMALLINT DEFAULT 0,
    CKXSCheckOrderNO VARCHAR(20),
    XSReceiveOrderNO VARCHAR(20),
    DepartmentNo     VARCHAR(20),
    EmployeeNo       VARCHAR(20),
    Operator         VARCHAR(50),
    RePayType        VARCHAR(20),
    RecordCount      INTEGER DEFAULT 0,
    Memo             VARCHAR(200),
    BillOrderNo      VARCHAR(20),
    CheckFlag        SMALLINT DEFAULT 0,
    CheckMan         VARCHAR(50),
    CheckDate        {DATETIME},
    RedFlag          SMALLINT DEFAULT 0,
    RedMan           VARCHAR(50),
    RedDate          {DATETIME},
    HasRed           SMALLINT DEFAULT 0,
    StopFlag         SMALLINT DEFAULT 0
);
CREATE INDEX IX_XSReOrder_BillOrderNo ON XSReOrder (BillOrderNo);
CREATE TABLE XSReOrderDetail (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    GoodsNo        VARCHAR(20),
    StoreNo        VARCHAR(20),
    Quantity       {DOUBLE} DEFAULT 0,
    UnitQuantity   {DOUBLE},
    UnitRate       {DOUBLE} DEFAULT 1,
    UnitPrice      {DOUBLE},
    Unit           VARCHAR(20),
    MixUnit        VARCHAR(50),
    OrigPrice      {DOUBLE} DEFAULT 0,
    Discount       {DOUBLE} DEFAULT 100,
    Price          {DOUBLE} DEFAULT 0,
    SaleAmount     {DOUBLE} DEFAULT 0,
    TaxRate        {DOUBLE} DEFAULT 0,
    TaxAmount      {DOUBLE} DEFAULT 0,
    Amount         {DOUBLE} DEFAULT 0,
    CKPrice        {DOUBLE} DEFAULT 0,
    CKAmount       {DOUBLE} DEFAULT 0,
    RelateOrderNo  VARCHAR(20),
    OrderSerialNo  INTEGER,
    InStoreQty     {DOUBLE} DEFAULT 0,
    Memo           VARCHAR(200),
    PRIMARY KEY (OrderNo, SerialNo)
);
CREATE INDEX IX_XSReOrderDetail_Relate ON XSReOrderDetail (RelateOrderNo, OrderSerialNo);
CREATE TABLE XSReOrderDetailCS (
    OrderNo        VARCHAR(20) NOT NULL,
    SerialNo       INTEGER NOT NULL,
    ColorNo        VARCHAR(20) NOT NULL,
    SizeNo         VARCHAR(20) NOT NULL,
    Quantity       {DOUBLE} DEFAULT 0,
    InStoreQty     {DOUBLE} DEFAULT 0,
    PRIMARY KEY (OrderNo, SerialNo, ColorNo, SizeNo)
);

-- Every document of the account set with its kind's name, store and approval flag.
CREATE VIEW V_JXCAllOrder AS
    SELECT OrderNo, '进货订单' AS OrderType, StoreNo, CheckFlag FROM JHOrder
    UNION ALL SELECT OrderNo, '进货退回单', StoreNo, CheckFlag FROM JHReOrder
    UNION ALL SELECT OrderNo, '采购入库单', StoreNo, CheckFlag FROM CKJHCheck
    UNION ALL SELECT OrderNo, '进货付款单', CAST(NULL AS VARCHAR(20)), CheckFlag FROM JHPay
    UNION ALL SELECT OrderNo, '进货费用单', CAST(NULL AS VARCHAR(20)), CheckFlag FROM JHExpense
    UNION ALL SELECT OrderNo, '销售订单', StoreNo, CheckFlag FROM XSOrder
    UNION ALL SELECT OrderNo, '销售退回单', StoreNo, CheckFlag FROM XSReOrder
    UNION ALL SELECT OrderNo, '销售出库单', StoreNo, CheckFlag FROM CKXSCheck
    UNION ALL SELECT OrderNo, '销售收款单', CAST(NULL AS VARCHAR(20)), CheckFlag FROM XSReceive
    UNION ALL SELECT OrderNo, '销售费用单', CAST(NULL AS VARCHAR(20)), CheckFlag FROM XSExpense;
