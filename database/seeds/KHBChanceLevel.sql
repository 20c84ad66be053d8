-- Levels of a sale chance.
INSERT INTO KHBChanceLevel (ChanceLevelNo, ChanceLeveName, Memo) VALUES
    ('1001000001', '重要', NULL),
    ('1001000002', '一般', NULL);
