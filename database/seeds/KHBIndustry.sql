-- Industries of clients.
INSERT INTO KHBIndustry (IndustryNo, IndustryName, Memo) VALUES
    ('1001000001', '服装批发', NULL),
    ('1001000002', '服装零售', NULL);
