-- Modules of the goods, colour and size lists and the SKU barcode window: their rights group, the
-- modules operators are granted rights on, and the fields their query-condition dialogs offer.
-- Editors and pick dialogs follow the rights of their list.

INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES
    ('2000', '商品资料', '0', '2000', 0);

INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES
    ('2000', '01'), ('2000', '02'), ('2000', '03'), ('2000', '04'), ('2000', '05'), ('2000', '06');

INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('200001', '2000', 'frmGoodsInfo', '商品资料', 1),
    ('200002', '2000', 'frmColorInfo', '颜色资料', 1),
    ('200003', '2000', 'frmSizeInfo', '尺码资料', 1),
    ('200004', '2000', 'frmCGroupInfo', '颜色组资料', 1),
    ('200005', '2000', 'frmSGroup', '尺码组资料', 1),
    ('200006', '2000', 'frmSetBarCode', '自定义条码', 1);

-- DataType: 1 text, 2 number, 4 type-tree code; TypeValue: 1 typed, 21 goods type.
INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmGoodsInfo', 'a.GoodsCode', '商品编号', 1, 1, 0),
    ('frmGoodsInfo', 'a.GoodsName', '商品名称', 1, 1, 0),
    ('frmGoodsInfo', 't.AutoCode', '商品类别', 4, 21, 0),
    ('frmGoodsInfo', 'b.BrandName', '品牌', 1, 1, 0),
    ('frmGoodsInfo', 'a.BarCode', '条码编号', 1, 1, 0),
    ('frmGoodsInfo', 'a.Model', '规格型号', 1, 1, 0),
    ('frmGoodsInfo', 'a.PinyinCode', '拼音码', 1, 1, 0),
    ('frmGoodsInfo', 'a.Season', '季节', 1, 1, 0),
    ('frmGoodsInfo', 'a.YearBy', '年份', 1, 1, 0),
    ('frmGoodsInfo', 'a.SRefPrice', '参考销价', 2, 1, 0),
    ('frmGoodsInfo', 'a.StopFlag', '停止', 2, 1, 0),
    ('frmColorInfo', 'a.ColorCode', '颜色编号', 1, 1, 0),
    ('frmColorInfo', 'a.ColorName', '颜色名称', 1, 1, 0),
    ('frmColorInfo', 'a.Memo', '备注', 1, 1, 0),
    ('frmSizeInfo', 'a.SizeCode', '尺码编号', 1, 1, 0),
    ('frmSizeInfo', 'a.SizeName', '尺码名称', 1, 1, 0),
    ('frmSizeInfo', 'a.Memo', '备注', 1, 1, 0),
    ('frmCGroupInfo', 'a.CGroupName', '颜色组名称', 1, 1, 0),
    ('frmSGroup', 'a.SGroupName', '尺码组名称', 1, 1, 0),
    ('frmSetBarCode', 'b.GoodsCode', '商品编号', 1, 1, 0),
    ('frmSetBarCode', 'b.GoodsName', '商品名称', 1, 1, 0),
    ('frmSetBarCode', 'a.BarCode', '条形码', 1, 1, 0);
