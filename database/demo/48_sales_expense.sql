-- A sales expense: the courier fee of the hoodies sent to 杭州丽人服饰, borne by the shop itself
-- (approved; an own cost moves neither the client's receivable nor an account).

INSERT INTO XSExpense (OrderNo, OrderDate, ClientNo, ExpenseType, Amount, PayAmount, AdjustAmount, CollateType, XSReceiveOrderNO,
                       DepartmentNo, EmployeeNo, Operator, RecordCount, Memo, CheckFlag, CheckMan, CheckDate, RedFlag, HasRed, StopFlag) VALUES
    ('1001XF0001', '2026-03-11 09:00:00', '1001000003', '自营费用', 25, 0, 0, 0, '', '10010001', '1001000001', '系统管理员', 1,
     '卫衣发货快递费', 1, '系统管理员', '2026-03-11 09:05:00', 0, 0, 0);
INSERT INTO XSExpenseDetail (OrderNo, SerialNo, ExpenseNo, Amount, Memo) VALUES ('1001XF0001', 1, '1001000003', 25, NULL);
UPDATE JBBill SET OrderNo = 1 WHERE BillName = 'XSExpense';
