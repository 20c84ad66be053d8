-- Modules of the menu's dialogs that carry no rows yet: the company settings, the label printing,
-- the pinyin-code batch and the column editor, so that an operator granted them may open them.
-- Dialogs know only the view right. The label dialog opened from the goods editor or a document
-- follows its own module too.
INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES
    ('9100', '系统管理', '0', '9100', 1);

INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES ('9100', '01');

INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('220006', '2200', 'frmOrgan', '本单位信息', 1),
    ('220007', '2200', 'frmCreatePinyinCode', '批量生成拼音码', 1),
    ('200103', '2000', 'frmPrintBarcode', '条码打印', 1),
    ('910001', '9100', 'frmSetColumns', '模块列设置', 1);
