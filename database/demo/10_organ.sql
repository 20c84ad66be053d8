-- The demo organisation: its flag prefixes the demo's keys; pinyin codes as initials.
INSERT INTO JBOrgan (OrganNO, OrganCode, OrganName, Telephone, Address, FirstLen, LastLen, PinyinFlag) VALUES
    ('001', '1001', '塔沃演示服装店', '020-12345678', '广州市天河区演示路1号', 0, 0, 2);

-- The books open with the money the shop had: cash in the till and the bank account's balance.
UPDATE JBAccountDetail SET BeginAmount = 20000, Amount = COALESCE(Amount, 0) + 20000 WHERE AccSubjectNo = '001';
UPDATE JBAccountDetail SET BeginAmount = 30000, Amount = COALESCE(Amount, 0) + 30000 WHERE AccSubjectNo = '002';
