-- Demo shop: suppliers and clients with their types and levels, departments and employees,
-- stores, shops with their cashiers and till rights, member cards and expense items. Keys follow
-- the demo organisation's flag 1001 (see 10_organ.sql). The demo cashiers' and the stored-value
-- card C0001's password is "1" (stored as its hash, as the editors store passwords).

INSERT INTO JBSupplierType (SupplierTypeNo, SupplierTypeCode, SupplierTypeName, ParentNo, AutoCode) VALUES
    ('10010001', '01', '服装厂', '0', '10010001'),
    ('10010002', '02', '鞋厂', '0', '10010002');
INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, SupplierTypeNo, LinkMan, TelePhone, Address, PinyinCode,
                        PriceLevel, AccounType, PreAmount, NeedPay, StopFlag) VALUES
    ('1001000001', '001', '广州华美服装厂', '10010001', '陈经理', '020-87654321', '广州市白云区', 'GZHMFZC', 0, 1, 5000, 5000, 0),
    ('1001000002', '002', '东莞雅致制衣', '10010001', '李小姐', '0769-2233445', '东莞市虎门镇', 'DGYZZY', 0, 0, 0, 0, 0),
    ('1001000003', '003', '晋江步步鞋业', '10010002', '王先生', '0595-8899001', '晋江市陈埭镇', 'JJBBXY', 0, 1, 1200, 1200, 0);

INSERT INTO JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) VALUES
    ('10010001', '01', '华南区', '0', '10010001'),
    ('10010002', '02', '华东区', '0', '10010002');
INSERT INTO JBClient (ClientNo, ClientCode, ClientName, TypeNo, ClientLevelNo, LinkMan, TelePhone, Address, PinyinCode,
                      PriceLevel, AccounType, PreAmount, NeedRecive, NewFlag, StopFlag) VALUES
    ('1001000001', '0001', '深圳时尚服饰批发', '10010001', '1001000002', '张总', '0755-11223344', '深圳市罗湖区', 'SZSSFSPF', 1, 1, 3000, 3000, 0, 0),
    ('1001000002', '0002', '佛山百家服装店', '10010001', '1001000001', '刘老板', '0757-55667788', '佛山市禅城区', 'FSBJFZD', 2, 0, 0, 0, 1, 0),
    ('1001000003', '0003', '杭州丽人服饰', '10010002', '1001000001', '周小姐', '0571-99887766', '杭州市上城区', 'HZLRFS', 1, 1, 800, 800, 0, 0);

INSERT INTO JBDepartMent (DepartmentNo, DepartmentName, DepartmentCode, ParentNo, AutoCode) VALUES
    ('10010001', '业务部', '01', '0', '10010001'),
    ('10010002', '门店', '02', '0', '10010002'),
    ('10010003', '仓储部', '03', '0', '10010003');

INSERT INTO JBStore (StoreNo, StoreCode, StoreName, Place, EmployeeNo, PriceLevel, StopFlag, MrpFlag) VALUES
    ('1001000001', '001', '总仓', '广州市天河区演示路1号', '1001000004', 0, 0, 1),
    ('1001000002', '002', '天河店仓', '天河城三楼', '1001000003', 1, 0, 0);

INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo, IsRegist, Memo) VALUES
    ('1001000001', '01', '天河店', '1001000002', 0, '演示门店');
INSERT INTO QTShopTem (ShopTemNo, ShopTemCode, ShopTemName, ShopNo) VALUES
    ('1001000001', '0101', '女装柜', '1001000001'),
    ('1001000002', '0102', '男装柜', '1001000001');

INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, DepartmentNo, Sex, Duty, MobilePhone, CountermanFlag, QTEmployeeFlag,
                        ShopNo, ShopTemNo, StopFlag) VALUES
    ('1001000001', '001', '王业务', '10010001', '男', '业务经理', '13800000001', 1, 0, NULL, NULL, 0),
    ('1001000002', '002', '林小美', '10010002', '女', '导购', '13800000002', 0, 1, '1001000001', '1001000001', 0),
    ('1001000003', '003', '赵店长', '10010002', '女', '店长', '13800000003', 1, 1, '1001000001', '1001000002', 0),
    ('1001000004', '004', '孙仓管', '10010003', '男', '仓管员', '13800000004', 0, 0, NULL, NULL, 0);
UPDATE JBSupplier SET EmployeeNo = '1001000001' WHERE SupplierNo IN ('1001000001', '1001000003');
UPDATE JBClient SET EmployeeNo = '1001000001' WHERE ClientNo IN ('1001000001', '1001000003');

INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, Password, ShopNo, PremiumRate, PremiumType, SysFlag) VALUES
    ('1001000001', '01', '收银一号', 'pbkdf2$100000$zCC6MiSH2wSWOFbZ5z4Lqw==$5FMdyo8kWH3RV916debvKtTgHTSWkOOojYVY1mC+6lY=', '1001000001', 85, 0, 0),
    ('1001000002', '02', '收银二号', 'pbkdf2$100000$oYEDyS/rjVSf8dJKnt2p7Q==$kZKGYl5TnHGlMj9rVSJOIHE3jp4U9XdEWPbw3AhuI3I=', '1001000001', 90, 0, 0);
-- The first cashier holds every right; the second opens and hands over shifts, sells and looks up
-- goods, members and stock.
INSERT INTO QTCashierRight (CashierNo, RightID) VALUES
    ('1001000001', 1), ('1001000001', 2), ('1001000001', 3), ('1001000001', 4), ('1001000001', 5), ('1001000001', 6),
    ('1001000001', 7), ('1001000001', 8), ('1001000001', 9), ('1001000001', 10), ('1001000001', 11), ('1001000001', 12),
    ('1001000001', 13), ('1001000001', 14), ('1001000001', 15), ('1001000001', 16), ('1001000001', 17), ('1001000001', 18),
    ('1001000002', 1), ('1001000002', 2), ('1001000002', 3), ('1001000002', 7), ('1001000002', 14), ('1001000002', 18);

INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, CardType, SalesType, Discount, Amount, Password, Sex, SendDate, Telephone,
                     SendOperator, TotalSaleCount, TotalSaleAmount, PointTotal, StopFlag) VALUES
    ('1001000001', 'V0001', '黄女士', '普通会员卡', '固定折扣', 85, 0, '', '女', '2024-01-05 00:00:00', '13900000001', '管理员', 0, 0, 0, 0),
    ('1001000002', 'C0001', '吴先生', '储值卡', '会员价消费', NULL, 500,
     'pbkdf2$100000$bOpyWsuQ3DKSGtQ3EB3MtA==$mfx77EJLOOQL+rdQf4pLpO5FkbM/lSEPLdvOFtVV3Bg=', '男', '2024-02-10 00:00:00', '13900000002',
     '管理员', 0, 0, 0, 0);

INSERT INTO JBExpenseType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) VALUES
    ('10010001', '003', '运输费用', '10002', '1000210010001');
INSERT INTO JBExpense (ExpenseNo, ExpenseCode, ExpenseName, TypeNo, Memo) VALUES
    ('1001000001', '001', '房租', '10002', ''),
    ('1001000002', '002', '水电费', '10002', ''),
    ('1001000003', '003', '快递费', '10010001', ''),
    ('1001000004', '004', '废品收入', '10001', '');

INSERT INTO JBSTInOutType (STInOutTypeNo, Name, InOutFlag, SysFlag) VALUES
    (1, '样品入库', 0, 0),
    (2, '赠品出库', 1, 0),
    (3, '内部领用', 1, 0);
