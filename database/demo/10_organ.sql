-- The demo organisation: its flag prefixes the demo's keys; pinyin codes as initials.
INSERT INTO JBOrgan (OrganNO, OrganCode, OrganName, Telephone, Address, FirstLen, LastLen, PinyinFlag) VALUES
    ('001', '1001', '塔沃演示服装店', '020-12345678', '广州市天河区演示路1号', 0, 0, 2);
