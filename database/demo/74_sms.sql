-- Demo SMS broadcasts: the new-season notice sent to two members and a shop assistant (approved,
-- the gateway's delivery notes copied back), and a birthday greeting scheduled for the members,
-- still being entered. The gateway account itself is the shop's to set up.
INSERT INTO SMOrder (OrderNo, OrderDate, Operator, TypeNo, TimingDate, HeadDay, Memo, CheckFlag, CheckMan, CheckDate) VALUES
    ('1001SM0001', '2026-03-02 10:00:00', '管理员', '即时发送', '2026-03-02 10:05:00', 0,
     '春季新款条纹T恤已到店，会员凭短信享85折，欢迎光临！', 1, '管理员', '2026-03-02 10:05:00'),
    ('1001SM0002', '2026-03-10 16:30:00', '管理员', '定时发送', '2026-03-12 09:00:00', 3,
     '亲爱的会员，祝您生日快乐！生日当周到店消费可获双倍积分。', 0, NULL, NULL);
INSERT INTO SMOrderMember (OrderNo, SerialNo, CardsCode, HolderName, Telephone, BirhtDate, TimingDate, SendType, ISSucess) VALUES
    ('1001SM0001', 1, 'V0001', '黄女士', '13900000001', NULL, '2026-03-02 10:05:00', '已送达', 1),
    ('1001SM0001', 2, 'C0001', '吴先生', '13900000002', NULL, '2026-03-02 10:05:00', '已送达', 1),
    ('1001SM0001', 3, '002', '林小美', '13800000002', NULL, '2026-03-02 10:05:00', '已送达', 1),
    ('1001SM0002', 1, 'V0001', '黄女士', '13900000001', NULL, '2026-03-12 09:00:00', NULL, 0),
    ('1001SM0002', 2, 'C0002', '郑小姐', '13900000003', NULL, '2026-03-12 09:00:00', NULL, 0);
UPDATE JBBill SET OrderNo = 2 WHERE BillName = 'SMOrder';
