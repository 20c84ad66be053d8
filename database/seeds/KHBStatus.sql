-- Where a client stands with the company.
INSERT INTO KHBStatus (KHStatusNo, KHStatusCode, KHStatusNAme, Memo) VALUES
    ('1001000001', '01', '洽谈中', NULL),
    ('1001000002', '02', '长期合作', NULL);
