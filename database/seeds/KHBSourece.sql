-- Where clients come from.
INSERT INTO KHBSourece (KHSoureceNo, KHSoureceCode, KHSoureceName, Memo) VALUES
    ('1001000001', '01', '展会', NULL),
    ('1001000002', '02', '老客户介绍', NULL);
