-- Credit levels of clients.
INSERT INTO KHBCreditLevel (CreditNo, CreaditNAme, Memo) VALUES
    ('1001000001', '优', NULL),
    ('1001000002', '良', NULL),
    ('1001000003', '一般', NULL);
