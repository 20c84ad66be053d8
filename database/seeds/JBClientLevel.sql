-- Client levels a new account set starts with.
INSERT INTO JBClientLevel (ClientLevelNo, LevelCode, LevelName) VALUES
    ('1001000001', '01', '普通客户'),
    ('1001000002', '02', 'VIP客户');
