-- Kinds of client.
INSERT INTO KHBClientKind (ClientKindNo, ClientKindName, Memo) VALUES
    ('1001000001', '批发商', NULL),
    ('1001000002', '零售店', NULL);
