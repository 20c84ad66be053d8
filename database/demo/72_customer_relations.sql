-- Demo customer relations (the short lists the records choose from are a new set's defaults,
-- database/seeds/): the Shenzhen wholesaler's contact person, a call about the new season with its follow-up date, and a sale chance quoting
-- the striped T-shirt.

UPDATE JBClient SET KHSoureceNo='1001000001', KHStatusNo='1001000002' WHERE ClientNo='1001000001';

INSERT INTO KHContactMan (LinkManNo, ClientNo, LinkManCode, LinkManName, Department, Sex, Duty, TelePhone, MobilPhone, MainFlag) VALUES
    ('1001000001', '1001000001', '01', '张总', '采购部', '男', '总经理', '0755-11223344', '13800000011', '1');
INSERT INTO KHContact (ContactNo, ClientNo, ContactDate, CMeansNo, CKindNo, Content, BackMsg, NextDdate, LinkManNo) VALUES
    ('1001000001', '1001000001', '2026-02-16 00:00:00', '1001000001', '1001000001', '介绍春季新款条纹T恤', '有意向，待看样衣',
     '2026-03-18 00:00:00', '1001000001');
INSERT INTO KHSaleChance (SaleChanceNo, ClientNo, Theme, CreateDate, PreDate, PreAmount, DiffAmount, FinishFlag, ChanceLevelNo, UserNo,
                          LinkManNo) VALUES
    ('1001000001', '1001000001', '春季条纹T恤订货', '2026-02-16 00:00:00', '2026-04-13 00:00:00', 12000, 600, 0, '1001000001', NULL,
     '1001000001');
INSERT INTO KHSaleChanceDetail (SaleChanceNo, GoodsNo, CPrice, Quantity, CAmount, WePrice, WeAmount, ClientPrice, ClientAmount, DiffAmount) VALUES
    ('1001000001', '1001000002', 28, 200, 5600, 60, 12000, 57, 11400, 600);
-- A phone follow-up after the samples were sent.
INSERT INTO KHInterview (InteviewNo, ClientNo, InterviewDate, InterViewTime, InterviewContent, BackMSG, UserNo, LinkManNo, InteviewTypeNo) VALUES
    ('1001000001', '1001000001', '2026-02-24 00:00:00', '10:30', '样衣已寄出，询问意见', '面料满意，待确认数量', NULL, '1001000001', '1001000001');
