-- Who may add, change, rename, delete and import the shared print templates: operators with any
-- right on this pseudo-module (and administrators). Everybody else previews and prints.
INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('90005', '9000', 'ReportDesign', '设计打印模板', 1);
