-- Demo till settings: the receipt texts and options every till of the demo shop takes at a
-- connected start, the member discount bands by points, and two gift vouchers.

INSERT INTO QTSysSet (SysSetNo, Header, HeaderExplain, Footer, FooterExplain, PrintContent, PrintDiscount, PrintCardNo, PrintOrderNo,
                      PrintDisAmount, PrintPOSEmployee, AmountPoint, PerJFAmount, VIPNotDiscount, SPNotDiscount, AllChangeGF,
                      CanPointVoucher, CanExChangeVoucher, Voucher, DiscountAdd, PrintTwo, HasGuid, LowMinStock, ManuDownCX, BackFlag,
                      BackDays, XSTotal) VALUES
    ('001', '演示服饰天河店', '广州市天河路演示广场三楼', '谢谢惠顾，欢迎再次光临！', '七天内凭小票退换', '品名+数量+单价+金额', 1, 1, 1,
     1, 1, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 0);

INSERT INTO QTCardDiscount (IntegralNo, DownAmount, UpAmount, Discount) VALUES
    ('001', 0, 1000, 98),
    ('002', 1000, 5000, 95),
    ('003', 5000, 999999, 90);

INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, BeginDate, EndDate, IsBack, IsWXTake, DownLogNo) VALUES
    ('000001', 'LQ0001', 50, '2024-01-01 00:00:00', '2030-12-31 00:00:00', '0', 0, 1),
    ('000002', 'LQ0002', 100, '2024-01-01 00:00:00', '2030-12-31 00:00:00', '0', 0, 2);
