-- What a contact is about.
INSERT INTO KHContactKind (CKindNo, CKindNAme, Memo) VALUES
    ('1001000001', '订货洽谈', NULL),
    ('1001000002', '售后回访', NULL);
