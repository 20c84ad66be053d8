-- Query fields of the condition dialog: per module the fields (or expressions) a user may put into
-- a condition, with their data type (1 text, 2 number, 3 date, 4 type-tree code, 5 other value
-- compared as text, 6 other value compared as number), how a value is entered (TypeValue) and
-- whether the field must appear in every condition (DemandFlag 1).
CREATE TABLE XTFCondition (
    FilterID   {IDENTITY},
    ModuleNo   VARCHAR(50) NOT NULL,
    FieldsName VARCHAR(200) NOT NULL,
    CFieldName VARCHAR(100),
    DataType   SMALLINT DEFAULT 1,
    TypeValue  SMALLINT DEFAULT 1,
    DemandFlag SMALLINT DEFAULT 0
);
CREATE INDEX IX_XTFCondition_ModuleNo ON XTFCondition (ModuleNo);

-- The shape of the condition rows a form collects; the rows live only on the client and this
-- table never holds any.
CREATE TABLE XTFilterTemp (
    FieldsName VARCHAR(200),
    CFieldName VARCHAR(100),
    DataType   SMALLINT,
    TypeValue  SMALLINT,
    Operator   VARCHAR(20),
    AndOr      VARCHAR(10),
    CValue1    VARCHAR(200),
    CValue2    VARCHAR(200),
    CValue     VARCHAR(400)
);

