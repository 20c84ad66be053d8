-- @version 1
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES
    ('XTSqlData', '模块SQL语句', 0, 0, 1),
    ('XTSqlField', '模块列设置', 0, 1, 1),
    ('XTUpgrade', '升级版本', 0, 0, 1),
    ('XTTables', '数据表登记', 0, 0, 1),
    ('XTReport', '打印报表', 0, 0, 1),
    ('XTUserLog', '系统日志', 2, 0, 0),
    ('JBUser', '操作员', 1, 0, 0);
-- @version 2
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JBBill', '单据编号', 0, 0, 1);
-- @version 3
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JBOrgan', '本单位信息', 1, 0, 0);
-- @version 4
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
INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES ('9000', '特殊权限', '0', '9000', 0);
INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES ('9000', '01');
INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('90001', '9000', 'CostPriceView', '查看成本价', 1),
    ('90002', '9000', 'BPriceView', '查看进货价', 1),
    ('90003', '9000', 'SeeShopMoney', '查看门店营业额', 1),
    ('90004', '9000', 'SeeMonthMoney', '查看本月营业数据', 1);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES
    ('XTModuleGroup', '模块组', 0, 0, 1),
    ('XTModule', '模块', 0, 0, 1),
    ('XTSysRight', '权限类型', 0, 0, 1),
    ('XTGroupRight', '模块组权限类型', 0, 0, 1),
    ('XTOPRight', '操作员权限', 1, 1, 0);
-- @version 5
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES
    ('FZOAInfo', 'OA信息', 2, 1, 0),
    ('WXSysSet', '微信参数设置', 0, 0, 0),
    ('JBColor', '颜色资料', 1, 0, 0),
    ('JBSize', '尺码资料', 1, 0, 0),
    ('JBCGroup', '颜色组资料', 1, 0, 0),
    ('JBCGroupDetail', '颜色组明细', 1, 1, 0),
    ('JBSGroup', '尺码组资料', 1, 0, 0),
    ('JBSGroupDetail', '尺码组明细', 1, 1, 0);
-- @version 7
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES
    ('XTFCondition', '高级查询条件', 0, 0, 1),
    ('XTFilterTemp', '查询条件临时表', 0, 0, 1);
-- @version 8
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES
    ('XTJDQry', '自定义报表简单查询', 0, 1, 1);
-- @version 9
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES
    ('FZAffiche', '公告栏', 2, 0, 0),
    ('FZMemory', '个人备忘录', 2, 0, 0);
-- @version 10
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES
    ('JBSupplierType', '供应商类别', 1, 0, 0),
    ('JBClientType', '客户类别', 1, 0, 0),
    ('JBDepartMent', '部门资料', 1, 0, 0),
    ('JBClientLevel', '客户等级', 1, 0, 0),
    ('KHBSourece', '客户来源', 1, 0, 0),
    ('KHBStatus', '客户状态', 1, 0, 0),
    ('KHBCreditLevel', '信用等级', 1, 0, 0),
    ('KHBClientKind', '客户类型', 1, 0, 0),
    ('KHBIndustry', '行业类型', 1, 0, 0),
    ('JBCardType', '会员级别', 1, 0, 0),
    ('JBAccountObj', '会计科目', 1, 0, 1),
    ('JBExpenseType', '费用/收入项目类别', 1, 0, 0),
    ('JBSTInOutType', '其他收发货类型', 1, 0, 0),
    ('JBEmployee', '员工资料', 1, 1, 0),
    ('JBStore', '仓库资料', 1, 2, 0),
    ('JBSupplier', '供应商资料', 1, 2, 0),
    ('JBClient', '客户资料', 1, 2, 0),
    ('JBAccountDetail', '结算帐户', 1, 1, 0),
    ('JBExpense', '费用/收入项目', 1, 1, 0),
    ('QTCards', '会员卡/储值卡', 1, 1, 0),
    ('QTShop', '零售店资料', 1, 3, 0),
    ('QTShopTem', '柜组资料', 1, 4, 0),
    ('QTCashier', '收银员资料', 1, 4, 0),
    ('QTCashierRight', '收银员权限', 1, 5, 0);
-- @version 11
INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES
    ('2100', '往来单位资料', '0', '2100', 1),
    ('2200', '企业资料', '0', '2200', 1),
    ('2300', '财务资料', '0', '2300', 1),
    ('2400', '零售店资料', '0', '2400', 1);
INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES
    ('2100', '01'), ('2100', '02'), ('2100', '03'), ('2100', '04'), ('2100', '05'), ('2100', '06'),
    ('2200', '01'), ('2200', '02'), ('2200', '03'), ('2200', '04'), ('2200', '05'), ('2200', '06'),
    ('2300', '01'), ('2300', '02'), ('2300', '03'), ('2300', '04'), ('2300', '05'), ('2300', '06'),
    ('2400', '01'), ('2400', '02'), ('2400', '03'), ('2400', '04'), ('2400', '05'), ('2400', '06');
INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('210001', '2100', 'frmSupplierInfo', '供应商资料', 1),
    ('210002', '2100', 'frmClientInfo', '客户资料', 1),
    ('210003', '2100', 'frmClientLevelInfo', '客户级别资料', 1),
    ('210004', '2100', 'frmSupplierType', '供应商类别', 1),
    ('210005', '2100', 'frmClientTpye', '客户类别', 1),
    ('220001', '2200', 'frmEmployeeInfo', '员工资料', 1),
    ('220002', '2200', 'frmDepartMent', '部门资料', 1),
    ('220003', '2200', 'frmStoreInfo', '仓库资料', 1),
    ('220004', '2200', 'frmBrandInfo', '品牌资料', 1),
    ('220005', '2200', 'frmGoodsType', '商品类别', 1),
    ('230001', '2300', 'frmAccountObj', '会计科目', 1),
    ('230002', '2300', 'frmBalanceType', '结算方式', 1),
    ('230003', '2300', 'frmRePayTypeInfo', '结算帐户', 1),
    ('230004', '2300', 'frmExpenseType', '费用/收入类别', 1),
    ('230005', '2300', 'frmExpenseInfo', '费用/收入项目资料', 1),
    ('230006', '2300', 'frmInOutTypeInFo', '其他收发货类型', 1),
    ('240001', '2400', 'frmCardsInfo', '会员卡/储值卡资料', 1),
    ('240002', '2400', 'frmShopInfo', '零售店资料', 1),
    ('240003', '2400', 'frmCashierInfo', '收银员资料', 1);
INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmSupplierInfo', 'a.SupplierCode', '供应商编号', 1, 1, 0),
    ('frmSupplierInfo', 'a.SupplierName', '供应商名称', 1, 1, 0),
    ('frmSupplierInfo', 'a.SupplierNo', '供应商', 5, 12, 0),
    ('frmSupplierInfo', 'b.AutoCode', '供应商类别', 4, 20, 0),
    ('frmSupplierInfo', 'a.EmployeeNo', '业务员', 5, 14, 0),
    ('frmSupplierInfo', 'a.LinkMan', '联系人', 1, 1, 0),
    ('frmSupplierInfo', 'a.TelePhone', '联系电话', 1, 1, 0),
    ('frmSupplierInfo', 'a.Address', '通讯地址', 1, 1, 0),
    ('frmSupplierInfo', 'a.NeedPay', '应付款', 2, 1, 0),
    ('frmClientInfo', 'a.ClientCode', '客户编号', 1, 1, 0),
    ('frmClientInfo', 'a.ClientName', '客户名称', 1, 1, 0),
    ('frmClientInfo', 'b.AutoCode', '客户类别', 4, 22, 0),
    ('frmClientInfo', 'a.EmployeeNo', '业务员', 5, 14, 0),
    ('frmClientInfo', 'a.LinkMan', '联系人', 1, 1, 0),
    ('frmClientInfo', 'a.TelePhone', '联系电话', 1, 1, 0),
    ('frmClientInfo', 'a.Address', '通讯地址', 1, 1, 0),
    ('frmClientInfo', 'a.NeedRecive', '应收款', 2, 1, 0),
    ('frmClientLevelInfo', 'LevelCode', '级别编号', 1, 1, 0),
    ('frmClientLevelInfo', 'LevelName', '级别名称', 1, 1, 0),
    ('frmEmployeeInfo', 'a.EmployeeCode', '员工编号', 1, 1, 0),
    ('frmEmployeeInfo', 'a.EmployeeName', '员工名称', 1, 1, 0),
    ('frmEmployeeInfo', 'b.AutoCode', '部门', 4, 26, 0),
    ('frmEmployeeInfo', 'a.Duty', '职位', 1, 1, 0),
    ('frmEmployeeInfo', 'a.MobilePhone', '手机', 1, 1, 0),
    ('frmEmployeeInfo', 'a.ShopNo', '所属店', 5, 18, 0),
    ('frmStoreInfo', 'a.StoreCode', '仓库编号', 1, 1, 0),
    ('frmStoreInfo', 'a.StoreName', '仓库名称', 1, 1, 0),
    ('frmStoreInfo', 'a.EmployeeNo', '仓管员', 5, 15, 0),
    ('frmStoreInfo', 'a.Place', '位置', 1, 1, 0),
    ('frmBrandInfo', 'BrandCode', '品牌编号', 1, 1, 0),
    ('frmBrandInfo', 'BrandName', '品牌名称', 1, 1, 0),
    ('frmBrandInfo', 'ProducerName', '厂家', 1, 1, 0),
    ('frmBrandInfo', 'ProduceArea', '产地', 1, 1, 0),
    ('frmRePayTypeInfo', 'a.AccSubjectCode', '帐户编号', 1, 1, 0),
    ('frmRePayTypeInfo', 'a.AccSubjectName', '帐户名称', 1, 1, 0),
    ('frmRePayTypeInfo', 'a.BankNo', '银行帐号', 1, 1, 0),
    ('frmRePayTypeInfo', 'a.Amount', '当前余额', 2, 1, 0),
    ('frmBalanceType', 'a.AccSubjectCode', '帐户编号', 1, 1, 0),
    ('frmBalanceType', 'a.AccSubjectName', '帐户名称', 1, 1, 0),
    ('frmExpenseInfo', 'a.ExpenseCode', '项目编号', 1, 1, 0),
    ('frmExpenseInfo', 'a.ExpenseName', '项目名称', 1, 1, 0),
    ('frmExpenseInfo', 'b.AutoCode', '项目类别', 4, 25, 0),
    ('frmInOutTypeInFo', 'Name', '名称', 1, 1, 0),
    ('frmInOutTypeInFo', 'InOutFlag', '出入库类型(0入库 1出库)', 2, 1, 0),
    ('frmCardsInfo', 'a.CardsCode', '卡编号', 1, 1, 0),
    ('frmCardsInfo', 'a.HolderNAme', '持卡人姓名', 1, 1, 0),
    ('frmCardsInfo', 'a.Telephone', '电话', 1, 1, 0),
    ('frmCardsInfo', 'a.CardType', '卡类型', 1, 1, 0),
    ('frmCardsInfo', 'a.Amount', '卡内金额', 2, 1, 0),
    ('frmShopInfo', 'a.ShopCode', '店代码', 1, 1, 0),
    ('frmShopInfo', 'a.ShopNAme', '店名称', 1, 1, 0),
    ('frmShopInfo', 'a.StoreNo', '店仓库', 5, 13, 0),
    ('frmCashierInfo', 'a.CashierCode', '收银员代码', 1, 1, 0),
    ('frmCashierInfo', 'a.CashierName', '收银员名称', 1, 1, 0),
    ('frmCashierInfo', 'a.ShopNo', '所属零售店', 5, 18, 0);
-- @version 12
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES
    ('JBGoodsType', '商品类别', 1, 0, 0),
    ('JBBrand', '品牌资料', 1, 0, 0),
    ('JBGoods', '商品资料', 1, 0, 0),
    ('JBClothBarCode', '商品条码', 1, 1, 0),
    ('JBGoodsBarCode', '商品单位条码', 1, 1, 0),
    ('JBGoodsCombine', '商品组成', 1, 1, 0),
    ('CKCurrStore', '当前库存', 2, 0, 0),
    ('CKCurrStoreCS', '当前库存颜色尺码', 2, 1, 0);
-- @version 14
INSERT INTO JBBill (BillName, PreNo) VALUES ('JHOrder', 'JD');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CKJHCheck', 'JR');
INSERT INTO JBBill (BillName, PreNo) VALUES ('JHReOrder', 'JT');
INSERT INTO JBBill (BillName, PreNo) VALUES ('JHPay', 'FK');
INSERT INTO JBBill (BillName, PreNo) VALUES ('JHExpense', 'JF');
INSERT INTO JBBill (BillName, PreNo) VALUES ('XSOrder', 'XD');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CKXSCheck', 'XC');
INSERT INTO JBBill (BillName, PreNo) VALUES ('XSReOrder', 'XT');
INSERT INTO JBBill (BillName, PreNo) VALUES ('XSReceive', 'SK');
INSERT INTO JBBill (BillName, PreNo) VALUES ('XSExpense', 'XF');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CWOtherExpense', 'QZ');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CWOtherIncome', 'QS');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CWTransfer', 'ZZ');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CKInitStore', 'QC');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CKMove', 'DB');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CKOtherInOut', 'QT');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CKLose', 'BS');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CKAssemble', 'ZX');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CKCheck', 'PD');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CKAllCheck', 'PA');
INSERT INTO JBBill (BillName, PreNo) VALUES ('CKAdjustPc', 'TJ');
INSERT INTO JBBill (BillName, PreNo) VALUES ('SCPlan', 'JH');
INSERT INTO JBBill (BillName, PreNo) VALUES ('SCManuOrder', 'SC');
INSERT INTO JBBill (BillName, PreNo) VALUES ('SCTakeOrder', 'LL');
INSERT INTO JBBill (BillName, PreNo) VALUES ('SCReturnOrder', 'TL');
INSERT INTO JBBill (BillName, PreNo) VALUES ('SCInStoreOrder', 'RK');
INSERT INTO JBBill (BillName, PreNo) VALUES ('SMOrder', 'SM');
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JHOrder', '进货订单', 0, 1, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JHOrderDetail', '进货订单明细', 0, 2, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JHOrderDetailCS', '进货订单颜色尺码', 0, 3, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('XSOrder', '销售订单', 0, 1, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('XSOrderDetail', '销售订单明细', 0, 2, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('XSOrderDetailCS', '销售订单颜色尺码', 0, 3, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('CKJHCheck', '采购入库单', 0, 1, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('CKJHCheckDetail', '采购入库单明细', 0, 2, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('CKJHCheckDetailCS', '采购入库单颜色尺码', 0, 3, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('CKXSCheck', '销售出库单', 0, 1, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('CKXSCheckDetail', '销售出库单明细', 0, 2, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('CKXSCheckDetailCS', '销售出库单颜色尺码', 0, 3, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JHPay', '进货付款单', 0, 1, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JHPayDetail', '进货付款单明细', 0, 2, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('XSReceive', '销售收款单', 0, 1, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('XSReceiveDetail', '销售收款单明细', 0, 2, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JHExpense', '进货费用单', 0, 1, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JHExpenseDetail', '进货费用单明细', 0, 2, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('XSExpense', '销售费用单', 0, 1, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('XSExpenseDetail', '销售费用单明细', 0, 2, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JHReOrder', '进货退回单', 0, 1, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JHReOrderDetail', '进货退回单明细', 0, 2, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('JHReOrderDetailCS', '进货退回单颜色尺码', 0, 3, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('XSReOrder', '销售退回单', 0, 1, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('XSReOrderDetail', '销售退回单明细', 0, 2, 0);
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES ('XSReOrderDetailCS', '销售退回单颜色尺码', 0, 3, 0);
-- @version 15
INSERT INTO XTSysRight (RightTypeNo, AsRightName, RightTypeName, SysFlag) VALUES
    ('10', 'bGoods', '清货', 0),
    ('11', 'bMoney', '预付/预收', 0),
    ('12', 'bGoodsNMoney', '货款结清', 0),
    ('13', 'bCollate', '结款', 0);
INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES
    ('4100', '采购管理', '0', '4100', 1);
INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES
    ('4100', '01'), ('4100', '02'), ('4100', '03'), ('4100', '04'), ('4100', '05'), ('4100', '06'),
    ('4100', '07'), ('4100', '08'), ('4100', '09'), ('4100', '10'), ('4100', '11'), ('4100', '12');
INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('410001', '4100', 'frmBuyOrder', '采购订单', 1);
INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmSelectBOrder', 'a.OrderNo', '单据编号', 1, 1, 0),
    ('frmSelectBOrder', 'a.SupplierNo', '供应商', 5, 12, 0),
    ('frmSelectBOrder', 'a.StoreNo', '订货仓库', 5, 13, 0),
    ('frmSelectBOrder', 'a.EmployeeNo', '业务员', 5, 14, 0),
    ('frmSelectBOrder', 'a.DepartmentNo', '部门', 5, 26, 0),
    ('frmSelectBOrder', 'a.Amount', '金额', 2, 1, 0),
    ('frmSelectBOrder', 'a.Memo', '备注', 1, 1, 0);
-- @version 16
INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('90005', '9000', 'ReportDesign', '设计打印模板', 1);
-- @version 17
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
-- @version 18
INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES
    ('8900', '综合报表', '0', '8900', 1);
INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES
    ('8900', '01'), ('8900', '05'), ('8900', '06');
INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('890001', '8900', 'frmQryAllOrderMsg', '单据汇总信息', 1);
INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmQryAllOrderMsg', 'OrderDate', '单据日期', 3, 2, 0),
    ('frmQryAllOrderMsg', 'OrderNo', '单据编号', 1, 1, 0),
    ('frmQryAllOrderMsg', 'OrderType', '单据类型', 1, 1, 0),
    ('frmQryAllOrderMsg', 'StoreName', '仓库', 1, 1, 0),
    ('frmQryAllOrderMsg', 'UnitName', '往来单位', 1, 1, 0),
    ('frmQryAllOrderMsg', 'Amount', '金额', 2, 1, 0),
    ('frmQryAllOrderMsg', 'Operator', '制单人', 1, 1, 0),
    ('frmQryAllOrderMsg', 'Memo', '备注', 1, 1, 0);
-- @version 19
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
-- @version 20
INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES
    ('8100', '采购报表', '0', '8100', 1);
INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES
    ('8100', '01'), ('8100', '05'), ('8100', '06');
INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('810001', '8100', 'frmQryJHOrderTotal', '采购订单汇总表', 1),
    ('810002', '8100', 'frmQryJHOrderDetail', '采购订单明细表', 1),
    ('810003', '8100', 'frmQryJHOrderFinish', '进货订单完成情况表', 1);
INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmQryJHOrderTotal', 'OrderDate', '开单日期', 3, 2, 0),
    ('frmQryJHOrderTotal', 'OrderNo', '单据编号', 1, 1, 0),
    ('frmQryJHOrderTotal', 'SupplierCode', '供应商编号', 1, 1, 0),
    ('frmQryJHOrderTotal', 'SupplierName', '供应商名称', 1, 1, 0),
    ('frmQryJHOrderTotal', 'StoreName', '订货仓库', 1, 1, 0),
    ('frmQryJHOrderTotal', 'EmployeeName', '业务员', 1, 1, 0),
    ('frmQryJHOrderTotal', 'Amount', '金额', 2, 1, 0),
    ('frmQryJHOrderTotal', 'Memo', '备注', 1, 1, 0),
    ('frmQryJHOrderDetail', 'OrderDate', '开单日期', 3, 2, 0),
    ('frmQryJHOrderDetail', 'OrderNo', '单据编号', 1, 1, 0),
    ('frmQryJHOrderDetail', 'SupplierName', '供应商名称', 1, 1, 0),
    ('frmQryJHOrderDetail', 'StoreName', '订货仓库', 1, 1, 0),
    ('frmQryJHOrderDetail', 'GoodsCode', '商品编号', 1, 1, 0),
    ('frmQryJHOrderDetail', 'GoodsName', '商品名称', 1, 1, 0),
    ('frmQryJHOrderDetail', 'Quantity', '数量', 2, 1, 0),
    ('frmQryJHOrderDetail', 'Amount', '金额', 2, 1, 0),
    ('frmQryJHOrderFinish', 'OrderDate', '开单日期', 3, 2, 0),
    ('frmQryJHOrderFinish', 'OrderNo', '单据编号', 1, 1, 0),
    ('frmQryJHOrderFinish', 'SupplierName', '供应商名称', 1, 1, 0),
    ('frmQryJHOrderFinish', 'StoreName', '仓库名称', 1, 1, 0),
    ('frmQryJHOrderFinish', 'GoodsCode', '商品编号', 1, 1, 0),
    ('frmQryJHOrderFinish', 'GoodsName', '商品名称', 1, 1, 0),
    ('frmQryJHOrderFinish', 'NotInQty', '未入库数量', 2, 1, 0);
-- @version 21
INSERT INTO XTTables (TableName, TableCName, TType, TLevel, SysDefault) VALUES
    ('JBGoodsPhoto', '商品图片', 1, 0, 0),
    ('JBWarnQty', '库存上下限', 1, 0, 0);
INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('200101', '2000', 'frmGoodsPhoto', '图片管理', 1),
    ('200102', '2000', 'frmSetWarn', '设置库存上下限', 1);
INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES
    ('frmGoodsPhoto', 'b.GoodsCode', '商品编号', 1, 1, 0),
    ('frmGoodsPhoto', 'b.GoodsName', '商品名称', 1, 1, 0),
    ('frmGoodsPhoto', 'c.ColorCode', '颜色编号', 1, 1, 0),
    ('frmGoodsPhoto', 'c.ColorName', '颜色名称', 1, 1, 0),
    ('frmSetWarn', 'GoodsCode', '商品编号', 1, 1, 0),
    ('frmSetWarn', 'GoodsName', '商品名称', 1, 1, 0),
    ('frmSetWarn', 'StoreName', '仓库名称', 1, 1, 0),
    ('frmSetWarn', 'AutoCode', '商品类别', 4, 21, 0);
-- @version 22
INSERT INTO XTModuleGroup (GroupNo, GropName, ParentNo, AutoCode, VisableFlag) VALUES
    ('9100', '系统管理', '0', '9100', 1);
INSERT INTO XTGroupRight (GroupNo, RightTypeNo) VALUES ('9100', '01');
INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES
    ('220006', '2200', 'frmOrgan', '本单位信息', 1),
    ('220007', '2200', 'frmCreatePinyinCode', '批量生成拼音码', 1),
    ('200103', '2000', 'frmPrintBarcode', '条码打印', 1),
    ('910001', '9100', 'frmSetColumns', '模块列设置', 1);
-- @version 24
DELETE FROM XTSqlField WHERE DataNo = 'SQLGoods'
    AND SqFieldName IN ('GoodsTypeNo', 'AutoCode', 'BrandNo', 'CSOptions', 'CGroupNo', 'SGroupNo', 'BarcodeType');
