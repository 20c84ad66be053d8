-- The local copy of the vouchers carries the points-exchange columns of the account set.
-- @account-set migration 0043

-- The payments of a connected sale on their way into the open shift. The row is written before
-- the server commits the sale and removed in the local transaction that adds the payments to the
-- shift, so a till stopped between the two commits still counts the sale once it learns that the
-- server has it.
CREATE TABLE QTShiftPending (
    OrderNo        VARCHAR(30) NOT NULL PRIMARY KEY,
    ShiftNo        VARCHAR(30),
    CashAmount     {DOUBLE} DEFAULT 0,
    CardAmount     {DOUBLE} DEFAULT 0,
    BankCardAmount {DOUBLE} DEFAULT 0,
    Card1Amount    {DOUBLE} DEFAULT 0,
    WXAmount       {DOUBLE} DEFAULT 0
);
