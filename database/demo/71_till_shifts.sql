-- The shop's till, number 01: its sales and shifts are numbered XS01 / JB01, the shop's code 01,
-- the day and five digits; a till started anew takes the next number.
INSERT INTO QTPos (PosNo, ShopNo, HostName, RegDate) VALUES (1, '1001000001', '天河店收银台', '2026-03-01 08:00:00');

-- 林小美's shifts of the 9th and the 10th at the shop's till, each handed over in the evening: 200
-- float, the day's cash sales (the shop manager's made at the same till among them; on the 10th
-- the returned T-shirt's 69 paid back) taken out at the handover, the float left in the box.

INSERT INTO QTOnOverOrder (OrderNo, ShopNo, CashierNo, OnTime, OnBoxAmount, SaleAmount, GetAmount, CashAmount, CardAmount, BankCardAmount,
                           Card1Amount, WXAmount, OverAmount, OverFlag, OverTime, UploadFlag) VALUES
    ('JB01012026030900001', '1001000001', '1001000001', '2026-03-09 09:00:00', 200, 289, 289, 289, 0, 0, 0, 0, 200, 1,
     '2026-03-09 21:00:00', 1),
    ('JB01012026031000001', '1001000001', '1001000001', '2026-03-10 09:00:00', 200, 216, 216, 216, 0, 0, 0, 0, 200, 1,
     '2026-03-10 21:00:00', 1);
