-- Demo retail administration: two card levels of the shop's own, a second stored-value card and the
-- top-ups that brought both stored-value cards to their balances (500 on C0001 is 400 paid in and
-- 100 given on top; C0002 was topped up twice).

INSERT INTO JBCardType (CardTypeID, CardTypeCode, CardTypeName, Discount, SystemFlag) VALUES
    ('1001000101', '11', '银卡会员', 95, 0),
    ('1001000102', '12', '金卡会员', 88, 0);

INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, CardType, SalesType, Discount, Amount, Password, Sex, SendDate, Telephone,
                     SendOperator, TotalSaleCount, TotalSaleAmount, PointTotal, StopFlag, DownLogNo) VALUES
    ('1001000003', 'C0002', '郑小姐', '储值卡', '会员价消费', NULL, 330, '', '女', '2024-03-01 00:00:00', '13900000003', '管理员', 0, 0, 0, 0, 1);

INSERT INTO QTAddCardAmount (AddCardNo, CardsCode, EndAmount, InAmount, GiveAmount, Amount, AddDate, Operator) VALUES
    ('1001000001', 'C0001', 0, 400, 100, 500, '2024-02-10 00:00:00', '管理员'),
    ('1001000002', 'C0002', 0, 200, 20, 220, '2024-03-01 00:00:00', '管理员'),
    ('1001000003', 'C0002', 220, 100, 10, 110, '2024-06-18 00:00:00', '管理员');
