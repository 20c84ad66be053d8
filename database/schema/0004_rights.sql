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

-- The right types the forms know by name.
INSERT INTO XTSysRight (RightTypeNo, AsRightName, RightTypeName, SysFlag) VALUES
    ('01', 'bView', '浏览', 1),
    ('02', 'bAdd', '新增', 0),
    ('03', 'bEdit', '修改', 0),
    ('04', 'bDelete', '删除', 0),
    ('05', 'bPrint', '打印', 0),
    ('06', 'bExcel', '导出', 0),
    ('07', 'bCheck', '审核', 0),
    ('08', 'bRed', '红冲', 0),
    ('09', 'bUnCheck', '反审核', 0);

-- Pseudo-modules: holding any right on one grants its permission.
INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES ('9000', '特殊权限', '0', '9000', 0);
INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES ('9000', '01');
INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('90001', '9000', 'CostPriceView', '查看成本价', 1),
    ('90002', '9000', 'BPriceView', '查看进货价', 1),
    ('90003', '9000', 'SeeShopMoney', '查看门店营业额', 1),
    ('90004', '9000', 'SeeMonthMoney', '查看本月营业数据', 1);

-- Module metadata is system data; the operators' rights travel with the operators and are
-- deleted before them.
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES
    ('XTModuleGroup', '模块组', 0, 0, 1),
    ('XTModule', '模块', 0, 0, 1),
    ('XTSysRight', '权限类型', 0, 0, 1),
    ('XTGroupRight', '模块组权限类型', 0, 0, 1),
    ('XTOPRight', '操作员权限', 1, 1, 0);
