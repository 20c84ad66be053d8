-- Modules and operator rights. A module is a form's component name or a pseudo-module that only
-- carries a permission; rights are granted per operator, module and right type. Group keys are
-- text like every other key.

CREATE TABLE XTModuleGroup (
    GroupNo     VARCHAR(20) NOT NULL PRIMARY KEY,
    GropName    VARCHAR(100),
    ParentNo    VARCHAR(20) DEFAULT '0',
    AutoCode    VARCHAR(100),
    VisableFlag SMALLINT DEFAULT 0
);

-- The row with IsMain=1 gives the module's display name.
CREATE TABLE XTModule (
    ModuleId   VARCHAR(20) NOT NULL PRIMARY KEY,
    GroupNo    VARCHAR(20),
    ModuleNo   VARCHAR(50) NOT NULL,
    ModuleName VARCHAR(100),
    IsMain     SMALLINT DEFAULT 0
);
CREATE INDEX IX_XTModule_ModuleNo ON XTModule (ModuleNo);

-- SysFlag=1 marks the view right of a module; the other types are operation rights named by
-- AsRightName ("bAdd", "bEdit", ...).
CREATE TABLE XTSysRight (
    RightTypeNo   VARCHAR(20) NOT NULL PRIMARY KEY,
    AsRightName   VARCHAR(50),
    RightTypeName VARCHAR(50),
    SysFlag       SMALLINT DEFAULT 0
);

-- Right types offered in a top-level module group.
CREATE TABLE XTGroupRight (
    GroupNo     VARCHAR(20) NOT NULL,
    RightTypeNo VARCHAR(20) NOT NULL,
    PRIMARY KEY (GroupNo, RightTypeNo)
);

CREATE TABLE XTOPRight (
    UserNo      VARCHAR(20) NOT NULL,
    ModuleId    VARCHAR(20) NOT NULL,
    RightTypeNo VARCHAR(20) NOT NULL,
    PRIMARY KEY (UserNo, ModuleId, RightTypeNo)
);
CREATE INDEX IX_XTOPRight_ModuleId ON XTOPRight (ModuleId);
