-- The notice board and the memo book of the tools menu, so that an operator granted them may open
-- them; the notice board's query fields.
INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES ('1900', '辅助工具', '0', '1900', 1);

INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES
    ('1900', '01'), ('1900', '02'), ('1900', '03'), ('1900', '04'), ('1900', '05'), ('1900', '06');

INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('190001', '1900', 'frmAfficheInfo', '公告栏', 1),
    ('190002', '1900', 'frmFZMemory', '个人备忘录', 1);

INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmAfficheInfo', 'a.AfficheDate', '公告日期', 3, 1, 0),
    ('frmAfficheInfo', 'a.AfficheSubject', '公告主题', 1, 1, 0),
    ('frmAfficheInfo', 'a.AfficheMan', '公告人', 1, 1, 0),
    ('frmAfficheInfo', 'a.AfficheContent', '公告内容', 1, 1, 0);
