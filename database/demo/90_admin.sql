-- Demo operators: a buyer who works in purchase orders and reads the system log, and a warehouse
-- keeper who enters opening stock; both log in with an empty password. The scheduled backup is
-- set up but stopped, so that a demo set installs nothing in the scheduler.

INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag, StopFlag, Memo) VALUES
    ('1001000101', 'cg01', '采购员', '', 0, 0, '演示操作员'),
    ('1001000102', 'ck01', '仓管员', '', 0, 0, '演示操作员');
INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES
    ('1001000101', '410001', '01'), ('1001000101', '410001', '02'), ('1001000101', '410001', '03'),
    ('1001000101', '410001', '05'), ('1001000101', '920004', '01'),
    ('1001000102', '510001', '01'), ('1001000102', '510001', '02'), ('1001000102', '510001', '03');
INSERT INTO XTBackUp (PathFile, BackTime, BackType, BackNum, used) VALUES ('', '1900-01-01 22:30:00', 8, 64, 0);
